// The plug-in's published instance on the memory store against GSettings, the desktop's
// settings API, on its memory backend: the enumerated get against g_settings_get_enum and the
// text get against g_settings_get_string, each side holding the same value. The schema is
// compiled into the build tree (share/glib-2.0/schemas beside bin/), and the environment
// names it and the backend, as it does for any GSettings program.
#include "Suites.h"

#include <gio/gio.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "Suite.h"
#include "support/LoadedPlugin.h"

namespace cs2bench {

namespace {

using kez::ctlrsvc::cs2::IRemAccess;

constexpr const char* kSchema = "example.cs2-remaccess.bench";
constexpr const char* kIntentKey = "rendering-intent";
constexpr const char* kTextKey = "text";
constexpr const char* kSchemaFolder = "/share/glib-2.0/schemas";
constexpr const char* kMemoryBackend = "memory";
// The type of GSettings' memory backend.
constexpr const char* kMemoryBackendType = "GMemorySettingsBackend";
// Saturation, as the schema numbers it and as IRemAccess does.
constexpr IRemAccess::RenderingIntent kIntent = IRemAccess::RenderingIntent::Saturation;
constexpr int kIntentNumber = 2;

const Target kEnumeratedGet = speedupAtLeast(100.0);
const Target kTextGet = speedupAtLeast(50.0);

std::string schemasBesideThisProgram() {
    const std::string plugin = cs2test::LoadedPlugin::path();
    return plugin.substr(0, plugin.rfind("/lib/")) + kSchemaFolder;
}

struct Unreference {
    void operator()(GSettings* settings) const { g_object_unref(settings); }
};

// The settings of kSchema on the memory backend, or null and why not. GSettings reads the
// environment when it is first used, which is here.
std::shared_ptr<GSettings> openSettings(std::string& failure) {
    const std::string folder = schemasBesideThisProgram();
    setenv("GSETTINGS_BACKEND", kMemoryBackend, 1);
    setenv("GSETTINGS_SCHEMA_DIR", folder.c_str(), 1);
    // g_settings_new ends the program for a schema it cannot find.
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    GSettingsSchema* schema = source == nullptr ? nullptr : g_settings_schema_source_lookup(source, kSchema, FALSE);
    if (schema == nullptr) {
        failure = std::string("no GSettings schema ") + kSchema + " in " + folder;
        return nullptr;
    }
    g_settings_schema_unref(schema);
    std::shared_ptr<GSettings> settings(g_settings_new(kSchema), Unreference());
    GSettingsBackend* backend = nullptr;
    g_object_get(settings.get(), "backend", &backend, nullptr);
    const bool memory = backend != nullptr && std::string(G_OBJECT_TYPE_NAME(backend)) == kMemoryBackendType;
    if (backend != nullptr) g_object_unref(backend);
    if (!memory) failure = "GSettings did not take its memory backend";
    return settings;
}

// Stores the value on both sides; fails the repetition unless both read it back.
template <class Store, class Stored>
auto storing(std::string failure, Store store, Stored stored) {
    return [failure, store, stored](benchmark::State& state) {
        if (failure.empty()) {
            store();
            if (!stored()) state.SkipWithError("a side did not read back what was stored");
        } else {
            state.SkipWithError(failure.c_str());
        }
    };
}

}  // namespace

void registerGSettingsBenchmarks(BenchSession& session) {
    IRemAccess* const access = &session.remAccess();
    std::string failure;
    const std::shared_ptr<GSettings> settings = openSettings(failure);

    const auto storeIntent = storing(
        failure,
        [access, settings] {
            access->setRenderingIntent449(kIntent);
            g_settings_set_enum(settings.get(), kIntentKey, kIntentNumber);
        },
        [access, settings] {
            return access->getRenderingIntent449() == kIntent &&
                   g_settings_get_enum(settings.get(), kIntentKey) == kIntentNumber;
        });
    compareWithFloor(
        "gsettings/getRenderingIntent449", "enumerated get vs g_settings_get_enum", kEnumeratedGet, storeIntent,
        [access](std::size_t) { benchmark::DoNotOptimize(access->getRenderingIntent449()); },
        [settings](std::size_t) { benchmark::DoNotOptimize(g_settings_get_enum(settings.get(), kIntentKey)); });

    const auto storeText = storing(
        failure,
        [access, settings] {
            access->setText446(kTexts[1]);
            g_settings_set_string(settings.get(), kTextKey, kTexts[1].c_str());
        },
        [access, settings] {
            gchar* text = g_settings_get_string(settings.get(), kTextKey);
            const bool same = kTexts[1] == text;
            g_free(text);
            return same && access->getText446() == kTexts[1];
        });
    compareWithFloor(
        "gsettings/getText446", "text get vs g_settings_get_string", kTextGet, storeText,
        [access](std::size_t) { benchmark::DoNotOptimize(access->getText446()); },
        [settings](std::size_t) {
            gchar* text = g_settings_get_string(settings.get(), kTextKey);
            benchmark::DoNotOptimize(text);
            g_free(text);
        });
}

}  // namespace cs2bench
