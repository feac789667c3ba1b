// The five fixed tables that translate the colour interface enumerations to the store's
// persisted enumerations and back. Internal to the plug-in; built at load before the module
// object, destroyed after it, and only read in between, from any number of threads.
#pragma once

#include "Interfaces/KezLang_Conversion.h"
#include "Interfaces/PersistTypes.h"
#include "colour/ColorI.h"
#include "colour/PrintQualitySettings.h"

namespace kez::ctlrsvc::cs2 {

using RenderingIntentConverter = lang::Converter<iface::printqualitysettings::RenderingIntent, RemIntentEnum>;
using MaximumCoveragePriorityConverter =
    lang::Converter<iface::colori::MaximumCoveragePriority, RemMaximumCoveragePriorityEnum>;
using ForceBlackOverprintConverter =
    lang::Converter<iface::printqualitysettings::ForceBlackOverprint, RemBlackOverPrintEnum>;
using ImageMoireReductionConverter =
    lang::Converter<iface::printqualitysettings::ImageMoireReduction, RemImageMoireReductionEnum>;
using OverruleEmbeddedProfileIntentConverter =
    lang::Converter<iface::printqualitysettings::OverruleEmbeddedProfileIntent, RemOverruleEmbeddedProfileIntentEnum>;

extern const RenderingIntentConverter renderingIntentConverter;
extern const MaximumCoveragePriorityConverter maximumCoveragePriorityConverter;
extern const ForceBlackOverprintConverter forceBlackOverprintConverter;
extern const ImageMoireReductionConverter imageMoireReductionConverter;
extern const OverruleEmbeddedProfileIntentConverter overruleEmbeddedProfileIntentConverter;

}  // namespace kez::ctlrsvc::cs2
