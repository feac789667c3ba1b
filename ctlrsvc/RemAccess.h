// The colour server's access to the twenty colour settings, kept in the settings store on
// node 134 under node 171 under the root. Holds nothing but its node handle: every
// operation is one or two store calls, so threads may share it as far as the store allows.
#pragma once

#include <cstdint>

#include "Interfaces/KezLang_Conversion.h"
#include "cs2/IRemAccess.h"
#include "persist/Resource.h"

namespace kez::ctlrsvc::cs2 {

class RemAccess final : public IRemAccess {
public:
    // Registers the store client "color" and binds to the settings node. A store failure
    // passes on; the registration, once made, stays.
    RemAccess();

    // Unregisters the store client, then detaches the node handle.
    void disconnect();

    std::string getText446() override;
    RenderingIntent getRenderingIntent449() override;
    std::string getText447() override;
    RenderingIntent getRenderingIntent450() override;
    bool isMonochrome381() override;
    bool getFlag485() override;
    ImageMoireReduction getImageMoireReduction486() override;
    bool getFlag481() override;
    bool getFlag451() override;
    std::string getText533() override;
    std::string getText532() override;
    bool getFlag661() override;
    OverruleEmbeddedProfileIntent getOverruleEmbeddedProfileIntent548() override;
    OverruleEmbeddedProfileIntent getOverruleEmbeddedProfileIntent549() override;
    std::string getText744() override;
    // Empty when the attribute is absent, without reading it.
    std::string getText743() override;
    // Empty when the attribute is absent, without reading it.
    std::string getText745() override;
    MaximumCoveragePriority getMaximumCoveragePriority763() override;
    ForceBlackOverprint getForceBlackOverprint597() override;
    bool getFlag550() override;

    void setText446(const std::string& text) override;
    void setRenderingIntent449(RenderingIntent value) override;
    void setText447(const std::string& text) override;
    void setRenderingIntent450(RenderingIntent value) override;
    void setMonochrome381(bool flag) override;
    void setFlag485(bool flag) override;
    void setImageMoireReduction486(ImageMoireReduction value) override;
    void setFlag481(bool flag) override;
    void setFlag451(bool flag) override;
    void setText533(const std::string& text) override;
    void setText532(const std::string& text) override;
    void setFlag661(bool flag) override;
    void setOverruleEmbeddedProfileIntent548(OverruleEmbeddedProfileIntent value) override;
    void setOverruleEmbeddedProfileIntent549(OverruleEmbeddedProfileIntent value) override;
    void setText744(const std::string& text) override;
    void setText743(const std::string& text) override;
    void setText745(const std::string& text) override;
    void setMaximumCoveragePriority763(MaximumCoveragePriority value) override;
    void setForceBlackOverprint597(ForceBlackOverprint value) override;
    void setFlag550(bool flag) override;

private:
    // Reads the record of attribute id and translates its value back; an untranslatable
    // value ends in the converter's fatal report.
    template <class Interface, class Persisted>
    Interface getEnumAttribute(std::int32_t id, const lang::Converter<Interface, Persisted>& converter);
    // Translates value and writes it as a record; nothing reaches the store unless both
    // the translation and the record succeed.
    template <class Interface, class Persisted>
    void setEnumAttribute(std::int32_t id, Interface value, const lang::Converter<Interface, Persisted>& converter);

    std::string getGuardedText(std::int32_t id);

    persistlib::Resource mResource;
};

}  // namespace kez::ctlrsvc::cs2
