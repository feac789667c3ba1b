#include "persist/src/FactorySettings.h"

#include "persist/PersistControl.h"
#include "persist/src/MemoryBackend.h"

namespace kez::ctlrsvc::persistlib {

namespace {

FactoryNode makeFactorySettings() {
    const std::string empty;
    return FactoryNode{
        {171, 134},
        {
            {446, empty},
            {449, RemAttributeValue(INTENT_PERCEPTUAL)},
            {447, empty},
            {450, RemAttributeValue(INTENT_RELATIVE_COLORIMETRIC)},
            {381, RemAttributeValue(COLORMODE_COLOR)},
            {485, false},
            {486, RemAttributeValue(IMAGEMOIREREDUCTION_OFF)},
            {481, false},
            {451, false},
            {533, empty},
            {532, empty},
            {661, false},
            {548, RemAttributeValue(OVERRULEEMBEDDEDPROFILEINTENT_OFF)},
            {549, RemAttributeValue(OVERRULEEMBEDDEDPROFILEINTENT_OFF)},
            {744, empty},
            {743, empty},
            {745, empty},
            {763, RemAttributeValue(MAXIMUM_COVERAGE_PRIORITY_COLOR)},
            {597, RemAttributeValue(BLACKOVERPRINT_OFF)},
            {550, false},
        },
    };
}

}  // namespace

const FactoryNode& factorySettings() {
    static const FactoryNode settings = makeFactorySettings();
    return settings;
}

void fillWithFactorySettings(StoreBackend& store) {
    const FactoryNode& node = factorySettings();
    NodeKey key = store.rootKey();
    for (const std::int32_t id : node.path) key = store.child(key, id);
    for (const FactoryAttribute& attribute : node.attributes) {
        if (const auto* text = std::get_if<std::string>(&attribute.value)) store.setString(key, attribute.id, *text);
        if (const auto* flag = std::get_if<bool>(&attribute.value)) store.setBool(key, attribute.id, *flag);
        if (const auto* record = std::get_if<RemAttributeValue>(&attribute.value))
            store.setRecord(key, attribute.id, *record);
    }
}

std::shared_ptr<StoreBackend> memoryStoreWithFactorySettings() {
    auto store = std::make_shared<MemoryBackend>();
    fillWithFactorySettings(*store);
    return store;
}

}  // namespace kez::ctlrsvc::persistlib
