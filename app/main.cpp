// Sugarfall: picks the host, registers the scenes and runs the frame loop.
#include <cstdio>
#include <string>

#include "platform/engine.h"
#include "platform/headless/headless_host.h"
#include "platform/log.h"

int main(int argc, char** argv) {
    int frames = 60;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--frames") frames = std::stoi(argv[i + 1]);
    }
    HeadlessHost::Options options;
    options.quietLog = false;
    HeadlessHost host(options);
    SceneManager::RegisterScene("Placeholder", [](Scene&) { GameObject::Create("Placeholder"); });
    host.LoadScene("Placeholder");
    host.Frames(frames);
    Log::Info("Ran " + std::to_string(frames) + " frames");
    return 0;
}
