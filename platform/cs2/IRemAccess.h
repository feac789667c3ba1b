// The colour server's access to the twenty colour settings: forty operations called by
// slot, getters then setters, and the statics that publish the process-wide instance.
// The statics are thread-safe; whether the operations are is the implementation's matter.
#pragma once

#include <memory>
#include <string>

#include "KezExport.h"
#include "colour/ColorI.h"
#include "colour/PrintQualitySettings.h"

namespace kez::ctlrsvc::cs2 {

class KEZ_EXPORT IRemAccess {
public:
    using RenderingIntent = iface::printqualitysettings::RenderingIntent;
    using OverruleEmbeddedProfileIntent = iface::printqualitysettings::OverruleEmbeddedProfileIntent;
    using ForceBlackOverprint = iface::printqualitysettings::ForceBlackOverprint;
    using ImageMoireReduction = iface::printqualitysettings::ImageMoireReduction;
    using MaximumCoveragePriority = iface::colori::MaximumCoveragePriority;

    virtual std::string getText446() = 0;
    virtual RenderingIntent getRenderingIntent449() = 0;
    virtual std::string getText447() = 0;
    virtual RenderingIntent getRenderingIntent450() = 0;
    virtual bool isMonochrome381() = 0;
    virtual bool getFlag485() = 0;
    virtual ImageMoireReduction getImageMoireReduction486() = 0;
    virtual bool getFlag481() = 0;
    virtual bool getFlag451() = 0;
    virtual std::string getText533() = 0;
    virtual std::string getText532() = 0;
    virtual bool getFlag661() = 0;
    virtual OverruleEmbeddedProfileIntent getOverruleEmbeddedProfileIntent548() = 0;
    virtual OverruleEmbeddedProfileIntent getOverruleEmbeddedProfileIntent549() = 0;
    virtual std::string getText744() = 0;
    virtual std::string getText743() = 0;
    virtual std::string getText745() = 0;
    virtual MaximumCoveragePriority getMaximumCoveragePriority763() = 0;
    virtual ForceBlackOverprint getForceBlackOverprint597() = 0;
    virtual bool getFlag550() = 0;

    virtual void setText446(const std::string& text) = 0;
    virtual void setRenderingIntent449(RenderingIntent value) = 0;
    virtual void setText447(const std::string& text) = 0;
    virtual void setRenderingIntent450(RenderingIntent value) = 0;
    virtual void setMonochrome381(bool flag) = 0;
    virtual void setFlag485(bool flag) = 0;
    virtual void setImageMoireReduction486(ImageMoireReduction value) = 0;
    virtual void setFlag481(bool flag) = 0;
    virtual void setFlag451(bool flag) = 0;
    virtual void setText533(const std::string& text) = 0;
    virtual void setText532(const std::string& text) = 0;
    virtual void setFlag661(bool flag) = 0;
    virtual void setOverruleEmbeddedProfileIntent548(OverruleEmbeddedProfileIntent value) = 0;
    virtual void setOverruleEmbeddedProfileIntent549(OverruleEmbeddedProfileIntent value) = 0;
    virtual void setText744(const std::string& text) = 0;
    virtual void setText743(const std::string& text) = 0;
    virtual void setText745(const std::string& text) = 0;
    virtual void setMaximumCoveragePriority763(MaximumCoveragePriority value) = 0;
    virtual void setForceBlackOverprint597(ForceBlackOverprint value) = 0;
    virtual void setFlag550(bool flag) = 0;

    // Publishes instance as the process-wide one, replacing any earlier one.
    static void setInstance(std::shared_ptr<IRemAccess> instance);
    // Withdraws the published instance; callers that copied it keep their copies.
    static void resetInstance();

protected:
    // Not virtual: an implementation is destroyed through the owner made for its own type.
    ~IRemAccess() = default;
};

}  // namespace kez::ctlrsvc::cs2
