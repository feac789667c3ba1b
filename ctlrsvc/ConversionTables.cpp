/*
 * Builds the five enumeration tables that RemAccess uses in both directions: its setters convert
 * an interface value to the persisted one, its getters go back with rconvert. Each table is a
 * chain of pairs collected by map_list_of and turned into a converter during load. A value without
 * a pair cannot be translated, so a new enumerator needs its line here before a setting can hold
 * it. Each value stands in one pair of its table only, which keeps both directions unambiguous.
 */
#include "ConversionTables.h"

#include <boost/assign/list_of.hpp>

#include "StaticInitOrder.h"

namespace kez::ctlrsvc::cs2 {

namespace {

using boost::assign::map_list_of;
using iface::colori::MaximumCoveragePriority;
using iface::printqualitysettings::ForceBlackOverprint;
using iface::printqualitysettings::ImageMoireReduction;
using iface::printqualitysettings::OverruleEmbeddedProfileIntent;
using iface::printqualitysettings::RenderingIntent;

}  // namespace

// Built in this order, all at the same priority: objects of one translation unit are
// built in the order of their definitions.
// One pair of a table a line, laid out by hand.
// clang-format off
__attribute__((init_priority(CS2_CONVERSION_TABLES_INIT_PRIORITY)))
const RenderingIntentConverter renderingIntentConverter =
    map_list_of(RenderingIntent::AbsoluteColorimetric, INTENT_ABSOLUTE_COLORIMETRIC)
        (RenderingIntent::Perceptual, INTENT_PERCEPTUAL)
        (RenderingIntent::RelativeColorimetric, INTENT_RELATIVE_COLORIMETRIC)
        (RenderingIntent::Saturation, INTENT_SATURATION);

// map_list_of takes its key and value types from the first pair; the calls chained after it append
// further pairs to the same list.
__attribute__((init_priority(CS2_CONVERSION_TABLES_INIT_PRIORITY)))
const MaximumCoveragePriorityConverter maximumCoveragePriorityConverter =
    map_list_of(MaximumCoveragePriority::Color, MAXIMUM_COVERAGE_PRIORITY_COLOR)
        (MaximumCoveragePriority::Resolution, MAXIMUM_COVERAGE_PRIORITY_RESOLUTION);

__attribute__((init_priority(CS2_CONVERSION_TABLES_INIT_PRIORITY)))
const ForceBlackOverprintConverter forceBlackOverprintConverter =
    map_list_of(ForceBlackOverprint::Off, BLACKOVERPRINT_OFF)
        (ForceBlackOverprint::Text, BLACKOVERPRINT_TEXT)
        (ForceBlackOverprint::TextAndGraphics, BLACKOVERPRINT_TEXTGRAPHICS)
        (ForceBlackOverprint::DisableText, BLACKOVERPRINT_DISABLETEXT);

__attribute__((init_priority(CS2_CONVERSION_TABLES_INIT_PRIORITY)))
const ImageMoireReductionConverter imageMoireReductionConverter =
    map_list_of(ImageMoireReduction::Off, IMAGEMOIREREDUCTION_OFF)
        (ImageMoireReduction::Normal, IMAGEMOIREREDUCTION_NORMAL)
        (ImageMoireReduction::Strong, IMAGEMOIREREDUCTION_STRONG)
        (ImageMoireReduction::Stronger, IMAGEMOIREREDUCTION_STRONGER);

// Settings 548 and 549 share this table, so a change to a pair alters how both are stored and
// read.
__attribute__((init_priority(CS2_CONVERSION_TABLES_INIT_PRIORITY)))
const OverruleEmbeddedProfileIntentConverter overruleEmbeddedProfileIntentConverter =
    map_list_of(OverruleEmbeddedProfileIntent::Off, OVERRULEEMBEDDEDPROFILEINTENT_OFF)
        (OverruleEmbeddedProfileIntent::RenderingIntent, OVERRULEEMBEDDEDPROFILEINTENT_RENDERING_INTENT)
        (OverruleEmbeddedProfileIntent::ProfileAndRenderingIntent,
         OVERRULEEMBEDDEDPROFILEINTENT_PROFILE_AND_RENDERING_INTENT);
// clang-format on

}  // namespace kez::ctlrsvc::cs2
