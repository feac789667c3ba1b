/*
 * Turns each colour setting into calls on one store node, addressed by a fixed attribute number.
 * The constructor walks down to the node and keeps its handle in mResource, which the getters and
 * setters go through. Flags and texts pass straight to the typed store calls, enumerations go
 * through a conversion table, and the monochrome setting handles its two persisted values itself.
 * A getter and its setter must name the same attribute number, since nothing else ties them
 * together.
 */
#include "RemAccess.h"

#include "ConversionTables.h"
#include "Interfaces/PersistAttributeValue.h"

namespace kez::ctlrsvc::cs2 {

namespace {

using persistlib::RemAttributeValue;
using persistlib::Resource;

constexpr const char* kClientName = "color";
constexpr std::int32_t kSettingsParentNode = 171;
constexpr std::int32_t kSettingsNode = 134;
// The trailing argument of every store call.
constexpr std::int32_t kFlags = 0;

}  // namespace

// mResource is assigned last, after both getResource steps have returned, so a constructed object
// has its handle bound to node 134. The handles to the root and to node 171 are locals and end
// with the constructor.
RemAccess::RemAccess() {
    const std::string clientName(kClientName);
    Resource::RegisterPersistClient(clientName);
    const Resource root = Resource::getRoot();
    const Resource parent = root.getResource(kSettingsParentNode, kFlags);
    const Resource node = parent.getResource(kSettingsNode, kFlags);
    mResource.assign(node);
}

void RemAccess::disconnect() {
    Resource::UnregisterPersistClient();
    mResource.detach();
}

// Both type parameters are deduced from the converter passed in, so the table chosen also fixes
// the enumeration returned.
template <class Interface, class Persisted>
Interface RemAccess::getEnumAttribute(std::int32_t id, const lang::Converter<Interface, Persisted>& converter) {
    const std::int32_t stored = mResource.getAttributeValue(id, kFlags).mEnumValue;
    // The cast checks nothing: a stored number that matches no persisted enumerator gets as far as
    // rconvert, which finds no pair for it.
    return converter.rconvert(static_cast<Persisted>(stored));
}

template <class Interface, class Persisted>
void RemAccess::setEnumAttribute(std::int32_t id, Interface value,
                                 const lang::Converter<Interface, Persisted>& converter) {
    // With Perceptual for attribute 449, convert gives INTENT_PERCEPTUAL, the record is made from
    // that value, and the next line stores it; getRenderingIntent449 later turns it back into
    // Perceptual.
    const RemAttributeValue record(converter.convert(value));
    mResource.setAttributeValue(id, record, kFlags);
}

// An absent attribute and a stored empty text both come back as an empty string, so callers cannot
// tell them apart.
std::string RemAccess::getGuardedText(std::int32_t id) {
    std::string text;
    if (mResource.hasAttribute(id)) text = mResource.getString(id, kFlags);
    return text;
}

// Read without the presence check of getGuardedText, so what an absent attribute gives is up to
// the store.
std::string RemAccess::getText446() { return mResource.getString(446, kFlags); }
IRemAccess::RenderingIntent RemAccess::getRenderingIntent449() {
    return getEnumAttribute(449, renderingIntentConverter);
}
std::string RemAccess::getText447() { return mResource.getString(447, kFlags); }
IRemAccess::RenderingIntent RemAccess::getRenderingIntent450() {
    return getEnumAttribute(450, renderingIntentConverter);
}
// Uses no table: every stored value other than COLORMODE_MONOCHROME reads as false, where
// getEnumAttribute would hand an unknown value to a converter.
bool RemAccess::isMonochrome381() {
    return mResource.getAttributeValue(381, kFlags).mEnumValue == COLORMODE_MONOCHROME;
}
bool RemAccess::getFlag485() { return mResource.getBool(485, kFlags); }
IRemAccess::ImageMoireReduction RemAccess::getImageMoireReduction486() {
    return getEnumAttribute(486, imageMoireReductionConverter);
}
bool RemAccess::getFlag481() { return mResource.getBool(481, kFlags); }
bool RemAccess::getFlag451() { return mResource.getBool(451, kFlags); }
std::string RemAccess::getText533() { return mResource.getString(533, kFlags); }
std::string RemAccess::getText532() { return mResource.getString(532, kFlags); }
bool RemAccess::getFlag661() { return mResource.getBool(661, kFlags); }
IRemAccess::OverruleEmbeddedProfileIntent RemAccess::getOverruleEmbeddedProfileIntent548() {
    return getEnumAttribute(548, overruleEmbeddedProfileIntentConverter);
}
IRemAccess::OverruleEmbeddedProfileIntent RemAccess::getOverruleEmbeddedProfileIntent549() {
    return getEnumAttribute(549, overruleEmbeddedProfileIntentConverter);
}
std::string RemAccess::getText744() { return mResource.getString(744, kFlags); }
std::string RemAccess::getText743() { return getGuardedText(743); }
std::string RemAccess::getText745() { return getGuardedText(745); }
IRemAccess::MaximumCoveragePriority RemAccess::getMaximumCoveragePriority763() {
    return getEnumAttribute(763, maximumCoveragePriorityConverter);
}
IRemAccess::ForceBlackOverprint RemAccess::getForceBlackOverprint597() {
    return getEnumAttribute(597, forceBlackOverprintConverter);
}
bool RemAccess::getFlag550() { return mResource.getBool(550, kFlags); }

void RemAccess::setText446(const std::string& text) { mResource.setString(446, text, kFlags); }
void RemAccess::setRenderingIntent449(RenderingIntent value) { setEnumAttribute(449, value, renderingIntentConverter); }
void RemAccess::setText447(const std::string& text) { mResource.setString(447, text, kFlags); }
void RemAccess::setRenderingIntent450(RenderingIntent value) { setEnumAttribute(450, value, renderingIntentConverter); }
// Writes false as COLORMODE_COLOR, so setting back a false that was read from some other stored
// value replaces that value.
void RemAccess::setMonochrome381(bool flag) {
    const RemAttributeValue record(flag ? COLORMODE_MONOCHROME : COLORMODE_COLOR);
    mResource.setAttributeValue(381, record, kFlags);
}
void RemAccess::setFlag485(bool flag) { mResource.setBool(485, flag, kFlags); }
void RemAccess::setImageMoireReduction486(ImageMoireReduction value) {
    setEnumAttribute(486, value, imageMoireReductionConverter);
}
void RemAccess::setFlag481(bool flag) { mResource.setBool(481, flag, kFlags); }
void RemAccess::setFlag451(bool flag) { mResource.setBool(451, flag, kFlags); }
void RemAccess::setText533(const std::string& text) { mResource.setString(533, text, kFlags); }
void RemAccess::setText532(const std::string& text) { mResource.setString(532, text, kFlags); }
void RemAccess::setFlag661(bool flag) { mResource.setBool(661, flag, kFlags); }
void RemAccess::setOverruleEmbeddedProfileIntent548(OverruleEmbeddedProfileIntent value) {
    setEnumAttribute(548, value, overruleEmbeddedProfileIntentConverter);
}
void RemAccess::setOverruleEmbeddedProfileIntent549(OverruleEmbeddedProfileIntent value) {
    setEnumAttribute(549, value, overruleEmbeddedProfileIntentConverter);
}
void RemAccess::setText744(const std::string& text) { mResource.setString(744, text, kFlags); }
// Written directly, without the hasAttribute check that guards the reads of 743 and 745.
void RemAccess::setText743(const std::string& text) { mResource.setString(743, text, kFlags); }
void RemAccess::setText745(const std::string& text) { mResource.setString(745, text, kFlags); }
void RemAccess::setMaximumCoveragePriority763(MaximumCoveragePriority value) {
    setEnumAttribute(763, value, maximumCoveragePriorityConverter);
}
void RemAccess::setForceBlackOverprint597(ForceBlackOverprint value) {
    setEnumAttribute(597, value, forceBlackOverprintConverter);
}
void RemAccess::setFlag550(bool flag) { mResource.setBool(550, flag, kFlags); }

}  // namespace kez::ctlrsvc::cs2
