/*
 * Loads prefabs, JSON assets and texts from a data folder, or from strings written in the tests,
 * and checks the objects built, the references between them and the errors reported. A loaded
 * prefab is a template kept in a scene of its own; live objects come from it by Instantiate, which
 * copies, or by TakeFromTemplate and TakePrefab, which can move the template itself into the live
 * scene. The reflected types at the top give the loaders fields to fill. Tests that expect a load
 * to fail also compare the number of root objects in the template scene before and after, to see
 * that nothing half-built stays behind.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/resources/Prefab.h"
#include "engine/resources/Resources.h"
#include "tests/support/EngineFixture.h"

using namespace engine;
using namespace engine::reflect;

namespace {

enum class Mood : int32_t { Calm, Happy };
// Declared ahead because Spinner and Hinge hold references to each other.
class Hinge;

// Mixes the sorts of field a prefab can set: a number, references to components, to an object and
// to an asset, a vector, lists and an enum.
class Spinner : public Component {
public:
    ENGINE_COMPONENT(Spinner)
    float Speed = 1;
    // Instantiating remaps Ref fields: one that points inside the prefab follows into the copy,
    // while one that names another prefab keeps pointing at that prefab's template.
    Ref<Transform> Target;
    Ref<Hinge> Lid;
    Ref<GameObject> Spawn;
    TextAsset* Note = nullptr;
    Vector3 Axis;
    std::vector<int32_t> Steps;
    std::vector<Ref<Transform>> Path;
    Mood mood = Mood::Calm;
};

class Hinge : public Component {
public:
    ENGINE_COMPONENT(Hinge)
    float Angle = 0;
    // In the barn this is set by an override on the nested crate's lid and points out of the crate
    // to the barn's Spinner; in a crate on its own it is null.
    Ref<Spinner> Owner;
};

// Counts the hooks an object going live runs.
class Waker : public Component {
public:
    ENGINE_COMPONENT(Waker)
    int awakes = 0, enables = 0;
    void Awake() override { ++awakes; }
    void OnEnable() override { ++enables; }
};

struct CropInfo {
    std::string Name;
    double Price = 0;
    // Receives the same object that Resources::Load<TextAsset> returns for that path, not a copy
    // of it.
    TextAsset* Note = nullptr;
};

// The registrations run while these constants are initialised, so the types are known before a
// test body loads anything. The strings are the names that the JSON and the error places use, and
// they need not match the C++ member: the field mood is written as Mood.
const auto MOOD = Enum<Mood>("ResourcesTest.Mood").Value("Calm", Mood::Calm).Value("Happy", Mood::Happy);
const auto SPINNER = Class<Spinner>("ResourcesTest.Spinner")
                         .Base<Component>()
                         .Field("Speed", &Spinner::Speed)
                         .Field("Target", &Spinner::Target)
                         .Field("Lid", &Spinner::Lid)
                         .Field("Spawn", &Spinner::Spawn)
                         .Field("Note", &Spinner::Note)
                         .Field("Axis", &Spinner::Axis)
                         .Field("Steps", &Spinner::Steps)
                         .Field("Path", &Spinner::Path)
                         .Field("Mood", &Spinner::mood);
const auto HINGE =
    Class<Hinge>("ResourcesTest.Hinge").Base<Component>().Field("Angle", &Hinge::Angle).Field("Owner", &Hinge::Owner);
// It has no Component base: a JSON file loads straight into this plain struct, without a
// GameObject around it.
const auto CROP_INFO = Class<CropInfo>("ResourcesTest.CropInfo")
                           .Field("Name", &CropInfo::Name)
                           .Field("Price", &CropInfo::Price)
                           .Field("Note", &CropInfo::Note);

}  // namespace

class ResourcesTest : public engine::testing::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        Resources::SetRoot(RESOURCES_TEST_DATA);
    }
    // Unloading comes before the base teardown, while the engine that the base fixture set up is
    // still there, and keeps cached resources from reaching the next test.
    void TearDown() override {
        Resources::UnloadAll();
        EngineFixture::TearDown();
    }
};

TEST_F(ResourcesTest, PrefabWithReferencesAndNestedPrefabIsInstantiatedAndRemapped) {
    GameObject* barn = Resources::Load<GameObject>("Prefabs/Barn");
    // The log is read only if the assertion fails, when the load has just written its error as the
    // last entry.
    ASSERT_NE(barn, nullptr) << log().Entries().back().text;
    EXPECT_EQ(Resources::Load<GameObject>("Prefabs/Barn"), barn);  // cached
    EXPECT_TRUE(barn->scene()->isTemplate());
    EXPECT_EQ(barn->transform()->localPosition(), Vector3(1, 0, 0));
    EXPECT_NEAR(barn->transform()->localEulerAngles().y, 90, 1e-3);

    // The copy lands in the fixture's live scene with "(Clone)" added to its name, while the
    // template stays where it is.
    GameObject* copy = GameObject::Instantiate(barn);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name(), "Barn(Clone)");
    EXPECT_EQ(copy->scene(), &scene());
    auto* spinner = copy->GetComponent<Spinner>();
    ASSERT_NE(spinner, nullptr);
    EXPECT_FLOAT_EQ(spinner->Speed, 2.5f);
    EXPECT_EQ(spinner->Axis, Vector3(0, 1, 0));
    EXPECT_EQ(spinner->Steps, (std::vector<int32_t>{3, 2, 1}));
    EXPECT_EQ(spinner->mood, Mood::Happy);
    ASSERT_NE(spinner->Note, nullptr);
    EXPECT_EQ(spinner->Note->text, "Hello farm");

    // References inside the prefab point into the copy; the one to another prefab stays on its template.
    Transform* knob = copy->transform()->Find("Door/Knob");
    ASSERT_NE(knob, nullptr);
    EXPECT_EQ(spinner->Target.get(), knob);
    ASSERT_EQ(spinner->Path.size(), 2u);
    EXPECT_EQ(spinner->Path[0].get(), copy->transform());
    EXPECT_EQ(spinner->Path[1].get(), knob);
    // The knob's parent is Door, which the prefab switches off; Find reached the knob through it
    // all the same.
    EXPECT_FALSE(knob->gameObject()->parentObject()->activeSelf());
    GameObject* shed = copy->transform()->Find("Shed")->gameObject();
    Hinge* lid = shed->transform()->Find("Lid")->gameObject()->GetComponent<Hinge>();
    EXPECT_EQ(spinner->Lid.get(), lid);
    EXPECT_EQ(spinner->Spawn.get(), Resources::Load<GameObject>("Prefabs/Crate"));

    // The nested instance: its own values, the override on its child, and its own inner reference.
    EXPECT_EQ(shed->tag(), "Box");
    EXPECT_EQ(shed->layer(), 2);
    EXPECT_EQ(shed->transform()->localPosition(), Vector3(3, 0, 0));
    EXPECT_EQ(shed->transform()->localScale(), Vector3(2, 2, 2));
    EXPECT_FLOAT_EQ(shed->GetComponent<Hinge>()->Angle, 10);
    // The 45 comes from the barn's override and replaces the 5 that the crate's own lid has.
    EXPECT_FLOAT_EQ(lid->Angle, 45);
    EXPECT_EQ(lid->Owner.get(), spinner);
    // A second Hinge would mean that building the instance had added a component instead of
    // filling the one the crate brings along.
    EXPECT_EQ(shed->GetComponents<Hinge>().size(), 1u);

    // The crate on its own keeps its template values: the override went to the barn's instance only.
    GameObject* crate = GameObject::Instantiate(Resources::Load<GameObject>("Prefabs/Crate"));
    Hinge* crateLid = crate->transform()->Find("Lid")->gameObject()->GetComponent<Hinge>();
    EXPECT_FLOAT_EQ(crateLid->Angle, 5);
    EXPECT_EQ(crateLid->Owner.get(), nullptr);
}

// A prefab used once goes live whole instead of being copied: the same objects, in the live scene under
// their new parent, placed by it and woken once; the cache then builds the prefab again.
TEST_F(ResourcesTest, APrefabTakenFromTheTemplateSceneGoesLiveWholeAndIsBuiltAgainOnTheNextLoad) {
    GameObject* barn = Resources::Load<GameObject>("Prefabs/Barn");
    ASSERT_NE(barn, nullptr);
    // Added straight to the template, where no hooks run: the counts stay at 0 until the object
    // goes live, and then each must be exactly 1.
    auto* waker = barn->AddComponent<Waker>();
    Transform* knob = barn->transform()->Find("Door/Knob");
    EXPECT_EQ(barn->transform()->position(), Vector3(1, 0, 0));  // read once on the template's place
    const Vector3 knobBefore = knob->position();
    EXPECT_EQ(waker->awakes, 0);

    GameObject* holder = GameObject::Create("Holder");
    holder->transform()->SetPosition({0, 5, 0});
    // Forgetting the prefab comes before taking it. A cache that still held the barn would hand
    // out the live object as the template on the next load.
    Resources::ForgetPrefab("Prefabs/Barn");
    // The same pointer comes back, which shows that the object was moved and not copied.
    ASSERT_EQ(GameObject::TakeFromTemplate(barn, holder->transform()), barn);
    EXPECT_EQ(barn->scene(), &scene());
    EXPECT_EQ(knob->gameObject()->scene(), &scene());
    EXPECT_EQ(barn->transform()->parent(), holder->transform());
    // The positions were read before the move, so a world position kept from then would show up
    // here: local (1, 0, 0) under a holder at (0, 5, 0) must now give (1, 5, 0).
    EXPECT_EQ(barn->transform()->position(), Vector3(1, 5, 0));
    // The knob sits below a turned parent, so its position is compared with a tolerance for
    // rounding.
    EXPECT_LT(Vector3::Distance(knob->position(), knobBefore + Vector3(0, 5, 0)), 1e-4f);
    EXPECT_TRUE(barn->activeInHierarchy());
    EXPECT_FALSE(knob->gameObject()->activeInHierarchy());  // its parent stays switched off
    EXPECT_EQ(waker->awakes, 1);
    EXPECT_EQ(waker->enables, 1);
    EXPECT_EQ(barn->GetComponent<Spinner>()->Target.get(), knob);
    EXPECT_TRUE(SceneManager::TemplateScene().FindByPath("Barn") == nullptr);

    GameObject* again = Resources::Load<GameObject>("Prefabs/Barn");
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, barn);
    EXPECT_TRUE(again->scene()->isTemplate());

    // Only a root of the template scene can be taken, and only into a live scene.
    EXPECT_EQ(GameObject::TakeFromTemplate(holder), nullptr);
    EXPECT_EQ(GameObject::TakeFromTemplate(again->transform()->Find("Door")->gameObject()), nullptr);
    EXPECT_EQ(GameObject::TakeFromTemplate(again, Resources::Load<GameObject>("Prefabs/Crate")->transform()), nullptr);
    EXPECT_TRUE(again->scene()->isTemplate());
}

// A prefab made once a scene: its template goes live under its name, and whoever loads it later gets a
// template built afresh, whole and untouched by what the live one went through. Under a template parent it
// is copied, and a missing prefab is an error.
TEST_F(ResourcesTest, APrefabTakenForOneUseLeavesAWholeTemplateForTheNextLoad) {
    GameObject* barn = Resources::Load<GameObject>("Prefabs/Barn");
    ASSERT_NE(barn, nullptr);
    GameObject* holder = GameObject::Create("Holder");
    // Does in one call what ForgetPrefab and TakeFromTemplate do together in the test above. The
    // object keeps its plain name, without "(Clone)".
    ASSERT_EQ(Resources::TakePrefab("Prefabs/Barn", holder->transform()), barn);
    EXPECT_EQ(barn->name(), "Barn");
    EXPECT_EQ(barn->scene(), &scene());
    EXPECT_TRUE(barn->activeInHierarchy());
    // The live barn is changed and loses its Door, so a template that shared anything with it
    // would fail the checks after the next load.
    barn->GetComponent<Spinner>()->Speed = 99;
    Object::DestroyImmediate(barn->transform()->Find("Door")->gameObject());

    GameObject* again = Resources::Load<GameObject>("Prefabs/Barn");
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, barn);
    EXPECT_TRUE(again->scene()->isTemplate());
    Spinner* spinner = again->GetComponent<Spinner>();
    EXPECT_EQ(spinner->Speed, 2.5f);
    EXPECT_EQ(spinner->Target.get(), again->transform()->Find("Door/Knob"));
    // Door and Shed, although the live barn has lost its Door.
    EXPECT_EQ(again->transform()->childCount(), 2);

    GameObject* shelf = Resources::Load<GameObject>("Prefabs/Crate");
    // With a parent in the template scene the template cannot go live, so a copy is made, again
    // under the plain name. The cache is left alone, and the next load still returns the template
    // from before.
    GameObject* copy = Resources::TakePrefab("Prefabs/Barn", shelf->transform());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, again);
    EXPECT_EQ(copy->name(), "Barn");
    EXPECT_EQ(Resources::Load<GameObject>("Prefabs/Barn"), again);

    EXPECT_EQ(Resources::TakePrefab("Prefabs/Nothing"), nullptr);
    EXPECT_TRUE(log().Contains(LogLevel::Error, "Prefabs/Nothing"));
}

// The gate's Lid field names the crate prefab by path. As the field is a Ref<Hinge>, it resolves
// to the Hinge on the crate's root, not to the one on its child Lid, and instantiating the gate
// does not copy the crate.
TEST_F(ResourcesTest, AComponentFieldNamesAnotherPrefabByTheComponentOnItsRoot) {
    GameObject* gate = Resources::Load<GameObject>("Prefabs/Gate");
    ASSERT_NE(gate, nullptr) << log().Entries().back().text;
    Hinge* lid = GameObject::Instantiate(gate)->GetComponent<Spinner>()->Lid.get();
    EXPECT_EQ(lid, Resources::Load<GameObject>("Prefabs/Crate")->GetComponent<Hinge>()) << "the template's, not a copy";
}

TEST_F(ResourcesTest, PrefabWhoseRootIsAnotherPrefab) {
    // Counted before the load, which brings in the crate as a template of its own besides
    // BigCrate.
    size_t before = SceneManager::TemplateScene().rootObjects().size();
    GameObject* big = Resources::Load<GameObject>("Prefabs/BigCrate");
    ASSERT_NE(big, nullptr);
    EXPECT_TRUE(big->scene()->isTemplate());
    EXPECT_EQ(big->parentObject(), nullptr);
    EXPECT_EQ(big->name(), "BigCrate");
    EXPECT_EQ(big->tag(), "Box");
    EXPECT_EQ(big->transform()->localScale(), Vector3(3, 3, 3));
    // Lid comes from the crate and Label is added by the variant. The last check of the test makes
    // sure that the crate's template did not gain the Label too.
    EXPECT_NE(big->transform()->Find("Lid"), nullptr);
    EXPECT_NE(big->transform()->Find("Label"), nullptr);
    // The crate template and the variant: nothing else was left in the template scene.
    EXPECT_EQ(SceneManager::TemplateScene().rootObjects().size(), before + 2);
    EXPECT_EQ(Resources::Load<GameObject>("Prefabs/Crate")->transform()->Find("Label"), nullptr);
}

TEST_F(ResourcesTest, MalformedPrefabsNameFileAndPlaceAndLeaveNothing) {
    struct Case {
        const char* path;
        const char* message;
    };
    // Each message is a piece to be found in the logged error, mostly the file, the place in it as
    // a JSON pointer, and the reason. Errors of nested prefabs are chained: Bad/Nested gives its
    // own place, /children/0/prefab, followed by the message of Bad/Field with the place in that
    // file.
    const Case cases[] = {
        {"Bad/NotJson", "Bad/NotJson.json: [json.exception.parse_error"},
        {"Bad/Field", "Bad/Field.json: /children/1/components/0/fields/Speed: expected a number, got a string"},
        {"Bad/Type", "Bad/Type.json: /components/0/type: unknown component type \"Rocket\""},
        {"Bad/Ref", "Bad/Ref.json: /components/0/fields/Target: no object \"Nope\" in the prefab"},
        {"Bad/Path", "Bad/Path.json: /children/0/prefab: \"../secret\" is not a valid resource path"},
        {"Bad/Self", "the resource refers to itself"},
        {"Bad/Layer", "Bad/Layer.json: /layer: unknown layer \"NoSuchLayer\""},
        {"Bad/Unknown", "Bad/Unknown.json: /components/0/fields/Sped: no field Sped"},
        {"Bad/Nested", "Bad/Nested.json: /children/0/prefab: Bad/Field.json: /children/1/components/0/fields/Speed"},
        {"Bad/Axis", "Bad/Axis.json: /components/0/fields/Axis: expected 3 numbers for Vector3"},
        {"Bad/ComponentRef", "Bad/ComponentRef.json: /components/0/fields/Lid: no ResourcesTest.Hinge on the root of"},
        {"../Prefabs/Barn", "is not a valid resource path"},
        {"Prefabs/Missing", "Prefabs/Missing: no such GameObject resource"},
    };
    // Has to come before the count: if the barn were first loaded inside the loop, its templates
    // would be counted as leftovers of a failed load.
    ASSERT_NE(Resources::Load<GameObject>("Prefabs/Barn"), nullptr);  // named by Bad/ComponentRef
    size_t before = SceneManager::TemplateScene().rootObjects().size();
    for (const Case& c : cases) {
        // Cleared for each case, so that the count of one and Entries()[0] refer to this load
        // alone.
        log().Clear();
        EXPECT_EQ(Resources::Load<GameObject>(c.path), nullptr) << c.path;
        ASSERT_EQ(log().Count(LogLevel::Error), 1u) << c.path;
        EXPECT_NE(log().Entries()[0].text.find(c.message), std::string::npos) << log().Entries()[0].text;
        EXPECT_EQ(SceneManager::TemplateScene().rootObjects().size(), before) << c.path;
    }
}

// Prefab texts are read as a parsed JSON document reads them: escapes decoded, the last of a repeated key
// kept, a byte order mark skipped, a number below a double's smallest read as 0, and values in errors
// written as JSON.
TEST_F(ResourcesTest, PrefabTextsReadAsParsedDocuments) {
    // Builds from a string; the second argument serves as the file name in errors. The text starts
    // with a byte order mark and repeats name, type and Steps, each time with the value to be kept
    // in last place.
    GameObject* a = PrefabLoader::BuildFromText(
        "\xEF\xBB\xBF{\"name\": \"Old\", \"name\": \"Caf\\u00e9 \\\"A\\\"\", \"components\": [{\"type\": \"Nothing\", \"type\": \"ResourcesTest.Spinner\", "
        "\"fields\": {\"Speed\": 1e-400, \"Steps\": [1, 2], \"Steps\": [3]}}]}",
        "Text/A.json");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->name(), "Caf\xC3\xA9 \"A\"");
    Spinner* s = a->GetComponent<Spinner>();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Speed, 0.0f);
    // The later list replaces the earlier one whole; merged lists would give 1, 2, 3.
    EXPECT_EQ(s->Steps, std::vector<int32_t>({3}));

    // Where a place escapes a name, a slash becomes ~1 and a tilde ~0: the override path Lid/x~
    // reads Lid~1x~0 in the place but stands unchanged in the quoted reason. A number too large
    // for a double, such as 1e999, is an error, unlike the tiny 1e-400 above, which becomes 0.
    const std::pair<const char*, const char*> bad[] = {
        {R"({"layer": 40})", "Text/B.json: /layer: unknown layer 40"},
        {R"({"layer": [1.5, {"a": null}]})", R"(Text/B.json: /layer: unknown layer [1.5,{"a":null}])"},
        {R"({"name": "X",})", "Text/B.json: [json.exception.parse_error"},
        {R"({"transform": {"scale": [1, 1e999, 1]}})", "Text/B.json: [json.exception.out_of_range"},
        // The place in each error, at every level the builder reads: keys of objects written as they
        // stand, paths and field names escaped.
        {R"({"children": [{}, {"transform": {"size": 1}}]})", "Text/B.json: /children/1/transform/size: unknown key"},
        {R"({"children": [{"components": [{"type": "Spinner"}, {"type": "Spinner", "on": 1}]}]})",
         "Text/B.json: /children/0/components/1/on: unknown key"},
        {R"({"prefab": "Prefabs/Crate", "overrides": {"Lid/x~": {}}})",
         R"(Text/B.json: /overrides/Lid~1x~0: no object "Lid/x~" in the prefab)"},
        {R"({"prefab": "Prefabs/Crate", "overrides": {"Lid": {"components": [{"type": "Hinge", "fields": {"A/b": 1}}]}}})",
         "Text/B.json: /overrides/Lid/components/0/fields/A~1b: no field A/b"},
        {R"({"components": [{"type": "Spinner", "fields": {"Steps": [1, "x"]}}]})",
         "Text/B.json: /components/0/fields/Steps/1: expected"},
        {R"({"components": [{"type": "Spinner", "fields": {"Target": "#No:Spinner"}}]})",
         R"(Text/B.json: /components/0/fields/Target: no object "No" in the prefab)"},
    };
    for (const auto& [text, message] : bad) {
        // BuildFromText throws its error to the caller, whereas Resources::Load logs it and
        // returns null.
        try {
            PrefabLoader::BuildFromText(text, "Text/B.json");
            // Reached only when the bad text was accepted. The failure is not fatal, so the
            // remaining texts are still tried.
            ADD_FAILURE() << text;
        } catch (const ResourceError& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
}

TEST_F(ResourcesTest, JsonAssetsAndTextAssets) {
    CropInfo* wheat = Resources::Load<CropInfo>("Data/Wheat");
    ASSERT_NE(wheat, nullptr);
    EXPECT_EQ(wheat->Name, "Wheat");
    EXPECT_DOUBLE_EQ(wheat->Price, 2.5);
    EXPECT_EQ(wheat->Note, Resources::Load<TextAsset>("Texts/hello"));
    EXPECT_EQ(Resources::Load<CropInfo>("Data/Wheat"), wheat);
    // The path was already loaded as a CropInfo; asked for as a TextAsset it gives the raw JSON
    // text, so the type is part of what identifies a resource.
    EXPECT_EQ(Resources::Load<TextAsset>("Data/Wheat")->text.substr(0, 1), "{");

    EXPECT_EQ(Resources::Load<CropInfo>("Data/Broken"), nullptr);
    EXPECT_TRUE(log().Contains(LogLevel::Error, "Data/Broken.json: /Price: expected a number"));
    EXPECT_TRUE(Resources::Exists("Texts/hello", TypeOf<TextAsset>()));
    EXPECT_FALSE(Resources::Exists("Texts/nothing", TypeOf<TextAsset>()));
}

TEST_F(ResourcesTest, RegisteredLoadersAddKinds) {
    struct Blob {
        std::string where;
    };
    // The loader is chosen by the type asked for, and receives the file found with one of the
    // listed extensions along with the resource path as the caller wrote it, without an extension.
    Resources::RegisterLoader<Blob>({".txt"}, [](const std::filesystem::path& f, const std::string& p) {
        auto b = std::make_shared<Blob>();
        b->where = p + "|" + f.filename().string();
        return b;
    });
    Blob* b = Resources::Load<Blob>("Texts/hello");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->where, "Texts/hello|hello.txt");
}

// Texts nested far deeper than anything the game ships would run the loaders off the end of the stack;
// each kind of nesting has a limit, and past it an error that names the file.
class ResourcesDepthTest : public engine::testing::EngineFixture {
protected:
    // The root is shared by the whole test program, so it is set back from the temporary folder to
    // the test data for whatever runs next.
    void TearDown() override {
        Resources::UnloadAll();
        Resources::SetRoot(RESOURCES_TEST_DATA);
        EngineFixture::TearDown();
    }
    void Write(const std::string& path, const std::string& text) {
        auto file = _root.path() / path;
        std::filesystem::create_directories(file.parent_path());
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before anything loads it.
        std::ofstream(file) << text;
    }
    // An object whose children nest `levels` objects deep in all.
    static std::string Nested(int levels) {
        // Wraps one leaf in levels - 1 parents: Nested(3) is L1 holding L2 holding Leaf. Each
        // parent adds an object and an array to the JSON, so n levels nest 2 * n - 1 deep as text.
        std::string text;
        for (int i = 1; i < levels; ++i) text += "{\"name\": \"L" + std::to_string(i) + "\", \"children\": [";
        text += "{\"name\": \"Leaf\"}";
        for (int i = 1; i < levels; ++i) text += "]}";
        return text;
    }
    // Chain/N.json is an instance of Chain/N+1, down to Chain/<length-1>.
    void Chain(const std::string& folder, int length) {
        // Stops one short of the length, since the last file holds a plain object and refers to
        // nothing further.
        for (int i = 0; i + 1 < length; ++i)
            Write(folder + "/" + std::to_string(i) + ".json",
                  "{\"prefab\": \"" + folder + "/" + std::to_string(i + 1) + "\"}");
        Write(folder + "/" + std::to_string(length - 1) + ".json", "{\"name\": \"End\"}");
    }
    engine::testing::TempDir _root;
};

TEST_F(ResourcesDepthTest, NestingPastEachLimitIsAnErrorNamingTheFile) {
    const int objects = PrefabLoader::MAX_OBJECT_DEPTH;
    Write("Deep/AtLimit.json", Nested(objects));
    // 65 objects nest only 129 deep as JSON, below the text limit of 256, so it is the object
    // limit that stops this one; the 3000 levels below hit the text limit first.
    Write("Deep/PastLimit.json", Nested(objects + 1));
    Write("Deep/Thousands.json", Nested(3000));
    Chain("Chain", Resources::MAX_NESTING);
    Chain("LongChain", 1000);
    // A tall prefab placed deep in another: the instance's own objects count.
    Write("Deep/Tall.json", Nested(objects / 2 + 1));
    std::string holder = "{\"prefab\": \"Deep/Tall\"}";
    for (int i = 0; i < objects / 2; ++i) holder = "{\"children\": [" + holder + "]}";
    Write("Deep/Holder.json", holder);
    // The brackets balance, so the text is valid JSON and its depth is the only thing wrong with
    // it.
    std::string deepArray(100000, '['), deepEnd(100000, ']');
    Write("Deep/Field.json",
          "{\"components\": [{\"type\": \"Spinner\", \"fields\": {\"Steps\": " + deepArray + deepEnd + "}}]}");
    // Read as a CropInfo, to show that JSON assets keep the same limit as prefabs.
    Write("Data/Deep.json", "{\"Name\": " + deepArray + deepEnd + "}");
    Resources::SetRoot(_root.path());

    EXPECT_NE(Resources::Load<GameObject>("Deep/AtLimit"), nullptr);
    // The chain is exactly as long as allowed. The name set in its last file comes through to the
    // first, as none of the files between sets one.
    EXPECT_EQ(Resources::Load<GameObject>("Chain/0")->name(), "End");

    struct Case {
        const char* path;
        const char* message;
    };
    // The files are sized from the constants but these messages spell out 64, 16 and 256, so a
    // changed limit needs changes here too. LongChain fails at number 16 because 0 to 15 already
    // make sixteen resources. A path in two rows is loaded again for each, and must fail both
    // times.
    const Case cases[] = {
        {"Deep/PastLimit", "Deep/PastLimit.json: /children/0/children/0"},
        {"Deep/PastLimit", "objects nest deeper than 64"},
        {"Deep/Thousands", "Deep/Thousands.json: arrays and objects nest deeper than 256"},
        {"LongChain/0", "LongChain/16: resources nest deeper than 16"},
        {"LongChain/0", "LongChain/0.json: /prefab: LongChain/1.json: /prefab:"},
        {"Deep/Holder", "Deep/Holder.json: /children/0/"},
        {"Deep/Holder", "/prefab: Deep/Tall.json: /children/0/"},
        {"Deep/Field", "Deep/Field.json: arrays and objects nest deeper than 256"},
    };
    // Taken after the two loads that succeed, whose templates stay in the scene.
    size_t before = SceneManager::TemplateScene().rootObjects().size();
    for (const Case& c : cases) {
        log().Clear();
        EXPECT_EQ(Resources::Load<GameObject>(c.path), nullptr) << c.path;
        // One error even for LongChain, where the failure passes back through sixteen files before
        // it is logged.
        ASSERT_EQ(log().Count(LogLevel::Error), 1u) << c.path;
        EXPECT_NE(log().Entries()[0].text.find(c.message), std::string::npos) << log().Entries()[0].text;
        EXPECT_EQ(SceneManager::TemplateScene().rootObjects().size(), before) << c.path;
    }
    // Once the tall prefab is loaded on its own, its instance deep in the holder still counts in full.
    ASSERT_NE(Resources::Load<GameObject>("Deep/Tall"), nullptr);
    // This time Tall comes ready-made from the cache instead of being built inside the holder, so
    // its height of 33 has to be added to the 32 parents, and the error is worded differently from
    // the one in the table.
    EXPECT_EQ(Resources::Load<GameObject>("Deep/Holder"), nullptr);
    EXPECT_TRUE(log().Contains(LogLevel::Error, "with the objects of Deep/Tall, objects nest deeper than 64"));
    EXPECT_EQ(Resources::Load<CropInfo>("Data/Deep"), nullptr);
    EXPECT_TRUE(log().Contains(LogLevel::Error, "Data/Deep.json: arrays and objects nest deeper than 256"));
}
