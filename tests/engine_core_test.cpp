// Engine core: lifecycle order for scene builds, clones, activation and destroys; weak
// handles across a destroy; clone remapping of references; scene swaps and background loads.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/time.h"
#include "platform/host/headless/headless_host.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene.h"
#include "platform/scene/tween.h"

namespace {

// Checks the scene engine mostly by recording what it calls on components and comparing the record
// with an expected list. LifecycleRecorder writes into one static log, Mark and Step put dividers
// between the phases, and the log must be cleared before each test or case, because it outlives
// them. Other tests run code inside a frame through ScriptedBehaviour, watch Ref handles turn
// null, follow links through clones and swap scenes. A scene has to be registered before it is
// loaded, and scripts are attached after the load, since the components exist only then.
std::vector<std::string>& CallLog() {
    static std::vector<std::string> log;
    return log;
}

// The dashes keep markers apart from recorder lines, which begin with an object's path.
void Mark(const std::string& what) {
    CallLog().push_back("-- " + what);
}

// Frames with a marker before each, so an expected log reads frame by frame.
void Step(HeadlessHost& host, int frames) {
    for (int i = 0; i < frames; ++i) {
        Mark("frame");
        host.Frame();
    }
}

// Climbs from the object to its root and puts each parent's name in front, giving for example
// "Clones/Template/Part". Names are not made unique, so siblings with the same name share a path.
std::string PathOf(const GameObject* o) {
    std::string path = o->name;
    for (const GameObject* p = o->parent(); p; p = p->parent()) path = p->name + "/" + path;
    return path;
}

// An object of the active scene by its path of names, inactive ones included.
GameObject* At(const std::string& path) {
    // Without a slash the whole path is the root's name, and that root is returned. For
    // "Shelf/Template" the root Shelf is found first and "Template" is then looked up below it. A
    // missing root gives null.
    const size_t slash = path.find('/');
    GameObject* root = SceneManager::GetActiveScene().FindRoot(path.substr(0, slash));
    if (!root || slash == std::string::npos) return root;
    return root->FindPath(path.substr(slash + 1));
}

// Logs every lifecycle call as "Path:label.Call". The label is filled after AddComponent,
// as a layout fills fields, so an Awake that runs before the builder is done shows no label.
class LifecycleRecorder : public Component {
  public:
    // Empty until AddRecorder sets it, so an Awake that ran inside AddComponent would be logged as
    // "Root:.Awake" and fail the comparison.
    std::string label;

    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void Update() override { Note("Update"); }
    void FixedUpdate() override { Note("FixedUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }

  private:
    // The path is read at the moment of the call, so a clone reports its own place in the scene
    // and not its template's.
    void Note(const char* call) {
        CallLog().push_back(PathOf(gameObject()) + ":" + label + "." + call);
    }
};

LifecycleRecorder* AddRecorder(GameObject* o, const std::string& label, bool enabled = true) {
    auto* r = o->AddComponent<LifecycleRecorder>();
    r->label = label;
    // Switched off after it was added, yet the expected logs hold no OnEnable for it. Enabling is
    // therefore decided once the builder has finished, not in AddComponent.
    if (!enabled) r->SetEnabled(false);
    return r;
}

// Per-frame behaviour that a test supplies once the scene is loaded.
class ScriptedBehaviour : public Component {
  public:
    // Tests assign lambdas that capture their locals by reference, so no frame may run after those
    // locals are gone.
    std::function<void(ScriptedBehaviour&)> onUpdate;
    void Update() override {
        // Scripts are set only after the load, and some are never set; calling an empty
        // std::function would throw.
        if (onUpdate) onUpdate(*this);
    }
};

// Does no null check: the path must exist and its object must carry a ScriptedBehaviour.
ScriptedBehaviour* ScriptAt(const std::string& path) {
    return At(path)->GetComponent<ScriptedBehaviour>();
}

class SurvivorBehaviour : public Component {
  public:
    // Being called from Awake, this takes effect during the load, before any swap can happen. The
    // objects below the marked one survive with it.
    void Awake() override { DontDestroyOnLoad(gameObject()); }
};

// --- lifecycle order ------------------------------------------------------------------

constexpr const char* kLifecycleScene = "EngineCoreTest/Lifecycle";

struct LifecycleCase {
    const char* id;
    std::function<void(Scene&)> build;
    std::function<void(HeadlessHost&)> act;  // runs after the scene is loaded
    std::vector<std::string> expected;       // the whole log, load included
};

// GoogleTest finds this overload by argument-dependent lookup and prints the id for a case, where
// it would otherwise dump the raw bytes of the struct.
void PrintTo(const LifecycleCase& c, std::ostream* os) {
    *os << c.id;
}

const LifecycleCase kLifecycleCases[] = {
    {"SceneBuild",
     [](Scene&) {
         // Two frames are stepped because they differ: the first after a load runs Start and
         // Update but no FixedUpdate, while the second runs FixedUpdate ahead of Update.
         GameObject* root = GameObject::Create("Root");
         AddRecorder(root, "a");
         // The child's recorder is added between two of the root's. The expected order a, c, b
         // therefore shows that calls follow the order in which components were added, not object
         // by object.
         AddRecorder(GameObject::Create("Child", root), "c");
         AddRecorder(root, "b");
         // A disabled component on an active object still gets Awake, but no OnEnable, Start or
         // updates.
         AddRecorder(root, "off", false);
         GameObject* dormant = GameObject::Create("Dormant");
         AddRecorder(dormant, "t");
         // Inactive by the time the build ends, so its recorder must not appear in the log at all,
         // not even with Awake.
         dormant->SetActive(false);
     },
     [](HeadlessHost& host) { Step(host, 2); },
     {"Root:a.Awake",
      "Root:a.OnEnable",
      "Root/Child:c.Awake",
      "Root/Child:c.OnEnable",
      "Root:b.Awake",
      "Root:b.OnEnable",
      "Root:off.Awake",
      "-- frame",
      "Root:a.Start",
      "Root/Child:c.Start",
      "Root:b.Start",
      "Root:a.Update",
      "Root/Child:c.Update",
      "Root:b.Update",
      "-- frame",
      "Root:a.FixedUpdate",
      "Root/Child:c.FixedUpdate",
      "Root:b.FixedUpdate",
      "Root:a.Update",
      "Root/Child:c.Update",
      "Root:b.Update"}},

    // The template is active itself but sits on an inactive shelf, as layouts keep them.
    {"CloneOfActiveTemplate",
     [](Scene&) {
         GameObject* shelf = GameObject::Create("Shelf");
         GameObject* tpl = GameObject::Create("Template", shelf);
         AddRecorder(tpl, "t");
         AddRecorder(tpl, "off", false);
         AddRecorder(GameObject::Create("Part", tpl), "p");
         // Deactivating the parent is enough to keep the template asleep; its own active flag
         // stays on, and the clone inherits that.
         shelf->SetActive(false);
         GameObject::Create("Clones");
     },
     [](HeadlessHost& host) {
         // Uses up the first frame, which has no FixedUpdate. The clone's first frame then has
         // one, which shows that Start comes before FixedUpdate.
         Step(host, 1);
         // The clone wakes inside this call, as its lines come before the next frame marker. They
         // carry the label "t", so fields are copied before Awake runs.
         Instantiate(At("Shelf/Template"), At("Clones"));
         Step(host, 1);
     },
     {"-- frame", "Clones/Template:t.Awake", "Clones/Template:t.OnEnable",
      "Clones/Template:off.Awake", "Clones/Template/Part:p.Awake",
      "Clones/Template/Part:p.OnEnable", "-- frame", "Clones/Template:t.Start",
      "Clones/Template/Part:p.Start", "Clones/Template:t.FixedUpdate",
      "Clones/Template/Part:p.FixedUpdate", "Clones/Template:t.Update",
      "Clones/Template/Part:p.Update"}},

    {"CloneOfInactiveTemplateThenActivated",
     [](Scene&) {
         GameObject* tpl = GameObject::Create("Template");
         AddRecorder(tpl, "t");
         AddRecorder(GameObject::Create("Part", tpl), "p");
         tpl->SetActive(false);
         GameObject::Create("Clones");
     },
     [](HeadlessHost& host) {
         // The copy is inactive like its template, so this call logs nothing; the first line of
         // the log is the marker after it.
         GameObject* clone = Instantiate(At("Template"), At("Clones"));
         Mark("activate");
         // Activating wakes the whole clone at once, with Awake and OnEnable paired for each
         // component instead of all the Awakes coming first.
         clone->SetActive(true);
         Step(host, 1);
     },
     {"-- activate", "Clones/Template:t.Awake", "Clones/Template:t.OnEnable",
      "Clones/Template/Part:p.Awake", "Clones/Template/Part:p.OnEnable", "-- frame",
      "Clones/Template:t.Start", "Clones/Template/Part:p.Start", "Clones/Template:t.Update",
      "Clones/Template/Part:p.Update"}},

    {"ComponentDisabledThenEnabled",
     [](Scene&) {
         GameObject* root = GameObject::Create("Root");
         AddRecorder(root, "a");
         AddRecorder(root, "b");
     },
     [](HeadlessHost& host) {
         Step(host, 1);
         Mark("disable");
         // GetComponent gives the first recorder, "a", so "b" keeps updating in the frame that
         // follows. OnDisable is logged within the call, before the frame marker.
         At("Root")->GetComponent<LifecycleRecorder>()->SetEnabled(false);
         Step(host, 1);
         Mark("enable");
         // Enabling again brings OnEnable only; Awake and Start are not repeated.
         At("Root")->GetComponent<LifecycleRecorder>()->SetEnabled(true);
         Step(host, 1);
     },
     {"Root:a.Awake",       "Root:a.OnEnable",    "Root:b.Awake",       "Root:b.OnEnable",
      "-- frame",           "Root:a.Start",       "Root:b.Start",       "Root:a.Update",
      "Root:b.Update",      "-- disable",         "Root:a.OnDisable",   "-- frame",
      "Root:b.FixedUpdate", "Root:b.Update",      "-- enable",          "Root:a.OnEnable",
      "-- frame",           "Root:a.FixedUpdate", "Root:b.FixedUpdate", "Root:a.Update",
      "Root:b.Update"}},

    {"ObjectDeactivatedThenActivated",
     [](Scene&) {
         GameObject* root = GameObject::Create("Root");
         AddRecorder(root, "a");
         AddRecorder(GameObject::Create("Child", root), "c");
     },
     [](HeadlessHost& host) {
         Step(host, 1);
         Mark("deactivate");
         // Reaches the child as well, parent first. The frame after it logs nothing but its
         // marker.
         At("Root")->SetActive(false);
         Step(host, 1);
         Mark("activate");
         // Both objects get OnEnable again without a second Awake or Start, and their updates
         // resume in the next frame.
         At("Root")->SetActive(true);
         Step(host, 1);
     },
     {"Root:a.Awake",
      "Root:a.OnEnable",
      "Root/Child:c.Awake",
      "Root/Child:c.OnEnable",
      "-- frame",
      "Root:a.Start",
      "Root/Child:c.Start",
      "Root:a.Update",
      "Root/Child:c.Update",
      "-- deactivate",
      "Root:a.OnDisable",
      "Root/Child:c.OnDisable",
      "-- frame",
      "-- activate",
      "Root:a.OnEnable",
      "Root/Child:c.OnEnable",
      "-- frame",
      "Root:a.FixedUpdate",
      "Root/Child:c.FixedUpdate",
      "Root:a.Update",
      "Root/Child:c.Update"}},

    // Nothing that never woke hears OnDestroy; nothing disabled hears OnDisable.
    {"Destroy",
     [](Scene&) {
         GameObject* root = GameObject::Create("Root");
         AddRecorder(root, "a");
         // It woke, so it hears OnDestroy, but it was never enabled, so no OnDisable comes before
         // that.
         AddRecorder(root, "off", false);
         AddRecorder(GameObject::Create("Child", root), "c");
         GameObject* sleeping = GameObject::Create("Sleeping", root);
         AddRecorder(sleeping, "s");
         sleeping->SetActive(false);
     },
     [](HeadlessHost& host) {
         Step(host, 1);
         Mark("destroy");
         // Only marks the object: the next frame still gives it FixedUpdate and Update, and the
         // teardown follows at that frame's end. The child is taken down before its parent, and
         // each component gets OnDisable and then OnDestroy before the next one's turn.
         Destroy(At("Root"));
         // The second frame shows that nothing is called once the teardown is over.
         Step(host, 2);
     },
     {"Root:a.Awake",
      "Root:a.OnEnable",
      "Root:off.Awake",
      "Root/Child:c.Awake",
      "Root/Child:c.OnEnable",
      "-- frame",
      "Root:a.Start",
      "Root/Child:c.Start",
      "Root:a.Update",
      "Root/Child:c.Update",
      "-- destroy",
      "-- frame",
      "Root:a.FixedUpdate",
      "Root/Child:c.FixedUpdate",
      "Root:a.Update",
      "Root/Child:c.Update",
      "Root/Child:c.OnDisable",
      "Root/Child:c.OnDestroy",
      "Root:a.OnDisable",
      "Root:a.OnDestroy",
      "Root:off.OnDestroy",
      "-- frame"}},
};

class EngineCoreLifecycleTest : public ::testing::TestWithParam<LifecycleCase> {
  protected:
    // Members are built before the constructor's body runs, so anything logged while the host is
    // set up is cleared too.
    EngineCoreLifecycleTest() { CallLog().clear(); }
    HeadlessHost host;
};

TEST_P(EngineCoreLifecycleTest, CallsComeInFrameOrder) {
    const LifecycleCase& c = GetParam();
    // All cases share one scene name, so a later registration has to replace the earlier one.
    SceneManager::RegisterScene(kLifecycleScene, c.build);
    host.LoadScene(kLifecycleScene);
    c.act(host);
    EXPECT_EQ(CallLog(), c.expected);
}

// The id becomes the end of the test's name, so it must be unique and hold only letters, digits
// and underscores, for example "SceneBuild".
INSTANTIATE_TEST_SUITE_P(Cases, EngineCoreLifecycleTest, ::testing::ValuesIn(kLifecycleCases),
                         [](const auto& info) { return std::string(info.param.id); });

// An object made and gone within one Update never starts, and the frames after it must not
// touch what was freed (ASan sees a stale start queue).
struct ShortLifeCase {
    const char* name;
    // Runs inside the spawner's Update, straight after the clone was made.
    std::function<void(GameObject* clone)> end;
};

TEST(EngineCoreShortLifeTest, ObjectGoneInTheFrameItWasMadeNeverStarts) {
    constexpr const char* kScene = "EngineCoreTest/ShortLife";
    constexpr const char* kElsewhere = "EngineCoreTest/Elsewhere";
    SceneManager::RegisterScene(kScene, [](Scene&) {
        GameObject::Create("Spawner")->AddComponent<ScriptedBehaviour>();
        GameObject* tpl = GameObject::Create("Template");
        AddRecorder(tpl, "t");
        tpl->SetActive(false);
    });
    SceneManager::RegisterScene(kElsewhere, [](Scene&) { GameObject::Create("Empty"); });
    const ShortLifeCase cases[] = {
        {"destroyed", [](GameObject* clone) { Destroy(clone); }},
        {"scene swapped away", [](GameObject*) { SceneManager::LoadScene(kElsewhere); }},
    };
    for (const ShortLifeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new host for each case: the script below waits for frame count 1, which has to come
        // round again for the second case.
        HeadlessHost host;
        CallLog().clear();
        host.LoadScene(kScene);
        ScriptAt("Spawner")->onUpdate = [end = c.end](ScriptedBehaviour&) {
            // With the third argument 1, the clone wakes although its template is inactive; the
            // two-argument call in the lifecycle cases leaves such a clone asleep. The frame check
            // makes this happen once.
            if (Time::frameCount == 1) end(Instantiate(At("Template"), nullptr, 1));
        };
        // The clone is made and ended in the first frame; the other two give a leftover start
        // entry the chance to be used.
        host.Frames(3);
        EXPECT_EQ(CallLog(),
                  (std::vector<std::string>{"Template:t.Awake", "Template:t.OnEnable",
                                            "Template:t.OnDisable", "Template:t.OnDestroy"}));
    }
}

// --- handles and destroy ----------------------------------------------------------------

class EngineCoreTest : public ::testing::Test {
  protected:
    EngineCoreTest() { CallLog().clear(); }
    HeadlessHost host;
};

constexpr const char* kHandlesScene = "EngineCoreTest/Handles";

// Creation order sets update order: Killer runs before Victim, and Witness after it. Killer can
// therefore destroy Victim with part of the frame still to come.
void BuildHandles(Scene&) {
    GameObject::Create("Killer")->AddComponent<ScriptedBehaviour>();
    GameObject* victim = GameObject::Create("Victim");
    AddRecorder(victim, "v");
    AddRecorder(GameObject::Create("Limb", victim), "l");
    GameObject::Create("Witness")->AddComponent<ScriptedBehaviour>();
}

TEST_F(EngineCoreTest, DestroyedHandlesHoldUntilTheFrameEndsThenReadNull) {
    SceneManager::RegisterScene(kHandlesScene, BuildHandles);
    host.LoadScene(kHandlesScene);
    const Ref<GameObject> victim = At("Victim");
    const Ref<GameObject> limb = At("Victim/Limb");
    const Ref<LifecycleRecorder> part = victim->GetComponent<LifecycleRecorder>();
    std::vector<std::string> seen;
    // Reports "alive" only while all three handles hold, so a single one turning null early would
    // show.
    auto look = [&](const std::string& stage) {
        seen.push_back(stage + (victim && limb && part ? " alive" : " gone"));
    };
    ScriptAt("Killer")->onUpdate = [&](ScriptedBehaviour& self) {
        // The first frame passes untouched, so Victim has started and updated normally before it
        // is destroyed in the second.
        if (Time::frameCount != 2) return;
        Destroy(victim.get());
        look("killer");
        // A zero delay still runs later in the same frame, after all the Updates, and the
        // zero-length tween reports after that. Both are therefore late looks at the handles
        // before the frame ends.
        self.Invoke([&] { look("invoke"); }, 0);
        Tween::Value(&self, 0.0f, 1.0f, 0.0f, [&](float) { look("tween"); });
    };
    ScriptAt("Witness")->onUpdate = [&](ScriptedBehaviour&) {
        if (Time::frameCount == 2) look("witness");
    };

    host.Frame();
    EXPECT_TRUE(seen.empty());
    host.Frame();
    EXPECT_EQ(seen, (std::vector<std::string>{"killer alive", "witness alive", "invoke alive",
                                              "tween alive"}));
    EXPECT_FALSE(victim);
    EXPECT_FALSE(limb);
    EXPECT_FALSE(part);
    EXPECT_EQ(SceneManager::GetActiveScene().FindRoot("Victim"), nullptr);
    EXPECT_NE(std::find(CallLog().begin(), CallLog().end(), "Victim:v.Update"), CallLog().end());
}

// A second base after Component, so a find by it must adjust the pointer.
struct Tagged {
    // A virtual member makes the type polymorphic, which a dynamic cast from it needs.
    virtual ~Tagged() = default;
    int tag = 0;
};
// The Tagged part lies at an offset within the object, so a Tagged pointer and a Component pointer
// to the same object hold different addresses.
class TaggedRecorder : public LifecycleRecorder, public Tagged {};

// Keeps the order in which the find returns the components, so the comparisons check order as well
// as membership. Disabled components and those on inactive objects are not among them.
std::vector<std::string> LabelsOfLive() {
    std::vector<std::string> out;
    for (const LifecycleRecorder* r : FindObjectsOfType<LifecycleRecorder>())
        out.push_back(r->label);
    return out;
}

TEST_F(EngineCoreTest, FindsFollowEveryChangeToTheLiveComponents) {
    SceneManager::RegisterScene("EngineCoreTest/Finds", [](Scene&) {
        AddRecorder(GameObject::Create("A"), "a");
        // Disabled from the start, so "b" is missing from the first find.
        AddRecorder(GameObject::Create("B"), "b", /*enabled=*/false);
        GameObject* c = GameObject::Create("C");
        c->AddComponent<TaggedRecorder>()->label = "c";
    });
    host.LoadScene("EngineCoreTest/Finds");
    using Labels = std::vector<std::string>;
    EXPECT_EQ(LabelsOfLive(), (Labels{"a", "c"}));
    EXPECT_EQ(FindObjectOfType<LifecycleRecorder>()->label, "a");
    // Through the second base: the very object, at its own address.
    auto* tagged = At("C")->GetComponent<TaggedRecorder>();
    ASSERT_EQ(FindObjectsOfType<Tagged>().size(), 1u);
    // The static cast makes the compiler's own pointer adjustment, which gives the exact address
    // the find must return.
    EXPECT_EQ(FindObjectOfType<Tagged>(), static_cast<Tagged*>(tagged));

    // No frame is run after this or after the SetActive calls, so finds must follow such changes
    // at once.
    At("B")->GetComponent<LifecycleRecorder>()->SetEnabled(true);
    EXPECT_EQ(LabelsOfLive(), (Labels{"a", "b", "c"}));  // creation order, not enabling order
    At("A")->SetActive(false);
    EXPECT_EQ(LabelsOfLive(), (Labels{"b", "c"}));
    EXPECT_EQ(FindObjectOfType<LifecycleRecorder>()->label, "b");
    AddRecorder(GameObject::Create("D"), "d");
    host.Frame();
    EXPECT_EQ(LabelsOfLive(), (Labels{"b", "c", "d"}));
    // "a" returns to the front although it was activated last: its place is fixed when it is
    // created.
    At("A")->SetActive(true);
    EXPECT_EQ(LabelsOfLive(), (Labels{"a", "b", "c", "d"}));

    Destroy(At("C"));
    host.Frame();
    EXPECT_EQ(LabelsOfLive(), (Labels{"a", "b", "d"}));
    // C held the only Tagged component, so the answer must now be null and not a remembered
    // pointer.
    EXPECT_EQ(FindObjectOfType<Tagged>(), nullptr);
    // Destroys the component alone. B stays in the scene, but its recorder is no longer found.
    Destroy(At("B")->GetComponent<LifecycleRecorder>());
    host.Frame();
    EXPECT_EQ(LabelsOfLive(), (Labels{"a", "d"}));

    // Loading the same scene again drops everything from before, including "d", which was added
    // while it ran.
    host.LoadScene("EngineCoreTest/Finds");
    EXPECT_EQ(LabelsOfLive(), (Labels{"a", "c"}));  // a new scene finds only its own
}

// A class of its own below TaggedRecorder: the finds have not met it before.
class DeeperTagged : public TaggedRecorder {};

TEST_F(EngineCoreTest, FindsAskEachClassOnceAndStillSeeNewOnes) {
    SceneManager::RegisterScene("EngineCoreTest/FindClasses", [](Scene&) {
        AddRecorder(GameObject::Create("Plain"), "plain");
        GameObject* t = GameObject::Create("Tagged");
        t->AddComponent<TaggedRecorder>()->label = "tagged";
    });
    host.LoadScene("EngineCoreTest/FindClasses");
    ASSERT_EQ(FindObjectsOfType<Tagged>().size(), 1u);  // each class answered once here
    // More of a known class, of one not seen yet, and a plain one, all found or not as a
    // cast of each would have it, at the very object's address.
    GameObject* deeper = GameObject::Create("Deeper");
    // This class first appears after the find above has already run for Tagged, so the earlier
    // answers cannot cover it.
    auto* d = deeper->AddComponent<DeeperTagged>();
    d->label = "deeper";
    GameObject* second = GameObject::Create("Second");
    auto* s = second->AddComponent<TaggedRecorder>();
    s->label = "second";
    AddRecorder(GameObject::Create("Plain2"), "plain2");
    host.Frame();
    // Three of the five recorders have the Tagged base, and they come in creation order: Tagged,
    // Deeper, Second.
    const std::vector<Tagged*> found = FindObjectsOfType<Tagged>();
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0], static_cast<Tagged*>(At("Tagged")->GetComponent<TaggedRecorder>()));
    EXPECT_EQ(found[1], static_cast<Tagged*>(d));
    EXPECT_EQ(found[2], static_cast<Tagged*>(s));
    EXPECT_EQ(LabelsOfLive(),
              (std::vector<std::string>{"plain", "tagged", "deeper", "second", "plain2"}));
    // A find by the most derived class must leave out the two plain TaggedRecorder objects.
    EXPECT_EQ(FindObjectsOfType<DeeperTagged>(), (std::vector<DeeperTagged*>{d}));
}

TEST_F(EngineCoreTest, DelayedDestroyWaitsItsGameTime) {
    SceneManager::RegisterScene(kHandlesScene, BuildHandles);
    host.LoadScene(kHandlesScene);
    const Ref<GameObject> victim = At("Victim");
    // The delay of 0.5 seconds is 30 frames of a sixtieth of a second, so the object is alive
    // after 29 frames and gone after the 30th.
    Destroy(victim.get(), 0.5f);
    host.Frames(29);
    EXPECT_TRUE(victim);
    host.Frame();
    EXPECT_FALSE(victim);
}

TEST_F(EngineCoreTest, DestroyedComponentLeavesItsObjectAndSiblings) {
    SceneManager::RegisterScene(kHandlesScene, BuildHandles);
    host.LoadScene(kHandlesScene);
    const Ref<GameObject> victim = At("Victim");
    // Added at run time so that the object has a second component, which must outlive the
    // recorder.
    const Ref<Component> sibling = victim->AddComponent<ScriptedBehaviour>();
    const Ref<LifecycleRecorder> part = victim->GetComponent<LifecycleRecorder>();
    Destroy(part.get());
    Destroy(part.get());  // twice in one frame is harmless
    host.Frame();
    EXPECT_FALSE(part);
    ASSERT_TRUE(victim);
    EXPECT_TRUE(sibling);
    EXPECT_EQ(victim->GetComponent<LifecycleRecorder>(), nullptr);
    // Only the ScriptedBehaviour is left. The Limb's recorder does not count, as it sits on the
    // child object.
    EXPECT_EQ(victim->components().size(), 1u);
    // Two Destroy calls must still give a single OnDestroy.
    EXPECT_EQ(std::count(CallLog().begin(), CallLog().end(), "Victim:v.OnDestroy"), 1);
}

// --- clone remapping ----------------------------------------------------------------------

class MarkerBehaviour : public Component {};

// Holds one link of each kind that cloning has to handle: to the root, to a child, to a component,
// to an object outside the tree, and a list that mixes them.
class LinkBehaviour : public Component {
  public:
    Ref<GameObject> root;
    Ref<GameObject> child;
    // Typed as the base class, so it can hold a MarkerBehaviour on the template's root and a
    // LinkBehaviour on Arm.
    Ref<Component> sibling;
    Ref<GameObject> outside;
    std::vector<Ref<GameObject>> several;
};

constexpr const char* kLinksScene = "EngineCoreTest/Links";

// Template/Arm/Hand with links from the root down, from Arm up to the root, and out to World.
void BuildLinks(Scene&) {
    GameObject* world = GameObject::Create("World");
    GameObject* tpl = GameObject::Create("Template");
    GameObject* arm = GameObject::Create("Arm", tpl);
    GameObject* hand = GameObject::Create("Hand", arm);
    auto* top = tpl->AddComponent<LinkBehaviour>();
    auto* marker = tpl->AddComponent<MarkerBehaviour>();
    top->root = tpl;
    top->child = arm;
    top->sibling = marker;
    top->outside = world;
    // World sits between objects of the tree, so each element has to be judged by itself: three
    // are redirected and World is kept.
    top->several = {arm, hand, world, tpl};
    auto* low = arm->AddComponent<LinkBehaviour>();
    // Arm links up to the root and its component, while the root links down to Arm. Redirecting
    // links in one direction only would leave one of the two pointing at the template.
    low->root = tpl;
    low->child = hand;
    low->sibling = top;
    low->outside = world;
    // The template stays asleep, so the test is about copied links and not about lifecycle calls.
    tpl->SetActive(false);
}

// Looks up the expected objects below the given root and compares every link with them, so the
// same check serves the template and any clone. A link left pointing into another copy fails,
// since that copy has other addresses.
void ExpectLinksInto(GameObject* root, GameObject* world) {
    GameObject* arm = root->FindChild("Arm");
    // A failed ASSERT leaves only this helper, not the test that called it. It stops the lines
    // below from using a null Arm.
    ASSERT_NE(arm, nullptr);
    GameObject* hand = arm->FindChild("Hand");
    auto* top = root->GetComponent<LinkBehaviour>();
    auto* low = arm->GetComponent<LinkBehaviour>();
    EXPECT_EQ(top->root.get(), root);
    EXPECT_EQ(top->child.get(), arm);
    EXPECT_EQ(top->sibling.get(), root->GetComponent<MarkerBehaviour>());
    EXPECT_EQ(top->outside.get(), world);
    // Guards the indexing that follows.
    ASSERT_EQ(top->several.size(), 4u);
    EXPECT_EQ(top->several[0].get(), arm);
    EXPECT_EQ(top->several[1].get(), hand);
    EXPECT_EQ(top->several[2].get(), world);
    EXPECT_EQ(top->several[3].get(), root);
    EXPECT_EQ(low->root.get(), root);
    EXPECT_EQ(low->child.get(), hand);
    EXPECT_EQ(low->sibling.get(), top);
    EXPECT_EQ(low->outside.get(), world);
}

TEST_F(EngineCoreTest, CloneLinksPointIntoTheCloneAndOutsideLinksStay) {
    SceneManager::RegisterScene(kLinksScene, BuildLinks);
    host.LoadScene(kLinksScene);
    GameObject* world = At("World");
    GameObject* tpl = At("Template");
    GameObject* clone = Instantiate(tpl, nullptr, 1);
    // Copies an object whose own links were already redirected once, so a second generation must
    // point into itself and not back at the first clone.
    GameObject* cloneOfClone = Instantiate(clone);
    {
        // Each trace ends with its block, so a failure names only the copy being checked.
        SCOPED_TRACE("template");
        ExpectLinksInto(tpl, world);
    }
    {
        SCOPED_TRACE("clone");
        ExpectLinksInto(clone, world);
    }
    {
        SCOPED_TRACE("clone of the clone");
        ExpectLinksInto(cloneOfClone, world);
    }
    // With the template gone, links that still pointed at it would read null.
    Destroy(tpl);
    host.Frame();
    SCOPED_TRACE("clone after the template is destroyed");
    ExpectLinksInto(clone, world);
}

// --- scene swaps ----------------------------------------------------------------------------

constexpr const char* kSwapFirst = "EngineCoreTest/SwapFirst";
constexpr const char* kSwapSecond = "EngineCoreTest/SwapSecond";
constexpr const char* kSwapThird = "EngineCoreTest/SwapThird";

// The three swap scenes all contain a Local, so finding exactly one after the swaps shows that the
// earlier ones were dropped.
void BuildLocalOnly(Scene&) {
    AddRecorder(GameObject::Create("Local"), "l");
}

// Counts the roots of that name, because FindRoot returns a single object and would hide a
// duplicate.
int RootsNamed(const std::string& name) {
    const auto& roots = SceneManager::GetActiveScene().roots();
    return static_cast<int>(
        std::count_if(roots.begin(), roots.end(), [&](const auto& r) { return r->name == name; }));
}

TEST_F(EngineCoreTest, SurvivorCrossesTwoSwapsOnceAndIsNotWokenAgain) {
    SceneManager::RegisterScene(kSwapFirst, [](Scene& scene) {
        GameObject* keeper = GameObject::Create("Keeper");
        keeper->AddComponent<SurvivorBehaviour>();
        AddRecorder(keeper, "k");
        // Only Keeper carries the survivor component; Pocket has to cross as its child.
        AddRecorder(GameObject::Create("Pocket", keeper), "p");
        BuildLocalOnly(scene);
    });
    SceneManager::RegisterScene(kSwapSecond, BuildLocalOnly);
    SceneManager::RegisterScene(kSwapThird, BuildLocalOnly);
    host.LoadScene(kSwapFirst);
    const Ref<GameObject> keeper = At("Keeper");
    const Ref<GameObject> firstLocal = At("Local");
    host.Frame();
    // Just asks for the swap; the frame that follows still updates the old scene and changes over
    // at its end.
    SceneManager::LoadScene(kSwapSecond);
    host.Frame();
    SceneManager::LoadScene(kSwapThird);
    host.Frame();
    host.Frame();

    EXPECT_EQ(SceneManager::ActiveSceneName(), kSwapThird);
    EXPECT_FALSE(firstLocal);
    ASSERT_TRUE(keeper);
    EXPECT_EQ(RootsNamed("Keeper"), 1);
    EXPECT_EQ(RootsNamed("Local"), 1);
    EXPECT_NE(keeper->FindChild("Pocket"), nullptr);
    EXPECT_EQ(FindObjectsOfType<SurvivorBehaviour>().size(), 1u);

    std::vector<std::string> keeperCalls;
    int keeperUpdates = 0;
    for (const std::string& line : CallLog()) {
        // Keeps lines that start with "Keeper", which takes in "Keeper/Pocket" too and leaves out
        // Local.
        if (line.rfind("Keeper", 0) != 0) continue;
        if (line == "Keeper:k.Update") ++keeperUpdates;
        // "FixedUpdate" contains "Update" as well, so both kinds drop out and only the one-time
        // calls remain. A repeated Awake, or an OnDisable during a swap, would show up in this
        // list.
        if (line.find("Update") == std::string::npos) keeperCalls.push_back(line);
    }
    EXPECT_EQ(keeperCalls,
              (std::vector<std::string>{"Keeper:k.Awake", "Keeper:k.OnEnable",
                                        "Keeper/Pocket:p.Awake", "Keeper/Pocket:p.OnEnable",
                                        "Keeper:k.Start", "Keeper/Pocket:p.Start"}));
    // Four host.Frame calls give four updates: one in the first scene, one in each frame that ends
    // with a swap, and one in the third scene. Pocket's updates are not counted, as the whole line
    // is compared.
    EXPECT_EQ(keeperUpdates, 4);  // one a frame, never doubled
}

constexpr const char* kSwapFrom = "EngineCoreTest/SwapFrom";
constexpr const char* kSwapTo = "EngineCoreTest/SwapTo";

// Caller is created first, so it updates before Bystander, which therefore looks after the load
// has been requested.
void RegisterFromAndTo() {
    SceneManager::RegisterScene(kSwapFrom, [](Scene&) {
        GameObject::Create("Caller")->AddComponent<ScriptedBehaviour>();
        GameObject::Create("Bystander")->AddComponent<ScriptedBehaviour>();
    });
    SceneManager::RegisterScene(kSwapTo, BuildLocalOnly);
}

TEST_F(EngineCoreTest, LoadSceneSwapsOnlyAtTheEndOfTheFrame) {
    RegisterFromAndTo();
    host.LoadScene(kSwapFrom);
    const Ref<GameObject> bystander = At("Bystander");
    std::vector<std::string> seen;
    auto look = [&](const std::string& who) {
        seen.push_back(who + " in " + SceneManager::ActiveSceneName() +
                       (bystander ? " with bystander" : " without bystander"));
    };
    ScriptAt("Caller")->onUpdate = [&](ScriptedBehaviour& self) {
        // Acts in the first frame only, so the request is made just once.
        if (Time::frameCount != 1) return;
        SceneManager::LoadScene(kSwapTo);
        look("caller");
        // Runs after the Updates of the same frame, as the latest point at which the old scene
        // must still be whole.
        self.Invoke([&] { look("invoke"); }, 0);
    };
    ScriptAt("Bystander")->onUpdate = [&](ScriptedBehaviour&) {
        if (Time::frameCount == 1) look("bystander");
    };
    host.Frame();
    const std::string from = std::string(" in ") + kSwapFrom + " with bystander";
    EXPECT_EQ(seen,
              (std::vector<std::string>{"caller" + from, "bystander" + from, "invoke" + from}));
    // By the time Frame returns, the swap is complete: the new scene is active and the handle to
    // the old object reads null.
    EXPECT_EQ(SceneManager::ActiveSceneName(), kSwapTo);
    EXPECT_FALSE(bystander);
    EXPECT_NE(At("Local"), nullptr);
}

TEST_F(EngineCoreTest, HeldBackgroundLoadWaitsAtNinetyPercentUntilReleased) {
    RegisterFromAndTo();
    host.LoadScene(kSwapFrom);
    int callerUpdates = 0;
    ScriptAt("Caller")->onUpdate = [&](ScriptedBehaviour&) { ++callerUpdates; };
    const std::shared_ptr<AsyncOperation> op = SceneManager::LoadSceneAsync(kSwapTo);
    // Set before any frame runs, so the load cannot activate the scene ahead of the hold.
    op->allowSceneActivation = false;
    float last = op->progress;
    // On each frame progress may only grow, never pass 0.9 and never count as done. The check
    // after the loop then shows that it did reach 0.9 and stayed there.
    for (int frame = 1; frame <= 200; ++frame) {
        host.Frame();
        ASSERT_GE(op->progress, last) << "frame " << frame;
        ASSERT_LE(op->progress, 0.9f) << "frame " << frame;
        ASSERT_FALSE(op->isDone) << "frame " << frame;
        last = op->progress;
    }
    EXPECT_FLOAT_EQ(op->progress, 0.9f);
    EXPECT_EQ(SceneManager::ActiveSceneName(), kSwapFrom);
    EXPECT_EQ(callerUpdates, 200);  // the old scene keeps playing meanwhile

    op->allowSceneActivation = true;
    // One frame after the release is enough: the new scene is active, progress is 1, the operation
    // is done and the old Caller is gone.
    host.Frame();
    EXPECT_EQ(SceneManager::ActiveSceneName(), kSwapTo);
    EXPECT_FLOAT_EQ(op->progress, 1.0f);
    EXPECT_TRUE(op->isDone);
    EXPECT_EQ(At("Caller"), nullptr);
}

}  // namespace
