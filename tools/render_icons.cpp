// Renders the game's icon at the sizes desktops look for, into a freedesktop icon theme
// tree (OUT_DIR/48x48/apps/NAME.png, ...). The build runs it; cmake --install copies the tree.
//   render_icons ICON.svg OUT_DIR NAME SIZE...
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/graphics/picture_file.h"

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: render_icons ICON.svg OUT_DIR NAME SIZE...\n");
        return 2;
    }
    const std::string svg = argv[1];
    const std::filesystem::path out = argv[2];
    const std::string name = argv[3];
    for (int i = 4; i < argc; ++i) {
        const std::string_view arg = argv[i];
        int size = 0;
        const auto [end, ec] = std::from_chars(arg.data(), arg.data() + arg.size(), size);
        if (ec != std::errc() || end != arg.data() + arg.size() || size < 8 || size > 4096) {
            std::fprintf(stderr, "render_icons: '%s' is not an icon size in pixels\n", argv[i]);
            return 2;
        }
        const std::string dim = std::to_string(size) + "x" + std::to_string(size);
        const std::filesystem::path dir = out / dim / "apps";
        std::error_code fsError;
        std::filesystem::create_directories(dir, fsError);
        std::string error;
        if (!WriteSvgAsPng(svg, size, size, (dir / (name + ".png")).string(), error)) {
            std::fprintf(stderr, "render_icons: %s\n", error.c_str());
            return 1;
        }
    }
    return 0;
}
