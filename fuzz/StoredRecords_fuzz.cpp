// Records of any type code, value and text, given back by the store and read through every
// getter of the settings access object: each read either answers or ends in a documented
// report (the converter's assertion, the store's error); anything else is a finding.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "Interfaces/PersistAttributeValue.h"
#include "ctlrsvc/RemAccess.h"
#include "lang/LangControl.h"
#include "persist/PersistControl.h"
#include "persist/Resource.h"
#include "persist/StoreError.h"

namespace {

using kez::ctlrsvc::cs2::RemAccess;
using kez::ctlrsvc::persistlib::RemAttributeValue;
using kez::ctlrsvc::persistlib::Resource;
using kez::ctlrsvc::persistlib::Store;
using kez::ctlrsvc::persistlib::StoreError;

// Every attribute the settings access object reads.
constexpr std::int32_t kAttributes[] = {446, 449, 447, 450, 381, 485, 486, 481, 451, 533,
                                        532, 661, 548, 549, 744, 743, 745, 763, 597, 550};

// Pulls fixed-size fields off the front of the fuzzer's input.
class Input {
public:
    // Borrows the buffer without copying it: mData walks forward while mSize counts what is left,
    // so the fuzzer's bytes must outlive this object.
    Input(const std::uint8_t* data, std::size_t size) : mData(data), mSize(size) {}
    bool empty() const { return mSize == 0; }
    template <class T>
    T take() {
        // Zeroed first because a short input fills only the first n bytes: with three bytes left,
        // a four-byte field keeps its last byte zero. A used-up input gives 0, so callers need not
        // check before each field.
        T value{};
        const std::size_t n = mSize < sizeof(T) ? mSize : sizeof(T);
        std::memcpy(&value, mData, n);
        mData += n;
        mSize -= n;
        return value;
    }
    std::string takeText() {
        // The length byte is reduced to 0..63 and then cut to what is left: a byte of 200 asks for
        // 200 % 64 = 8 characters, and with five bytes left the text has five.
        const std::size_t length = take<std::uint8_t>() % 64;
        const std::size_t n = length < mSize ? length : mSize;
        std::string text(reinterpret_cast<const char*>(mData), n);
        mData += n;
        mSize -= n;
        return text;
    }

private:
    const std::uint8_t* mData;
    std::size_t mSize;
};

// Fills node 134 with what the input says: records, texts, flags, or nothing.
void fill(Resource& node, Input& input) {
    // The order of kAttributes is part of the input's layout: moving an id gives saved inputs
    // another meaning.
    for (const std::int32_t id : kAttributes) {
        if (input.empty()) return;
        // A byte of 6 gives 6 % 4 = 2, a flag; a remainder of 3 writes nothing, so the getters
        // also meet attributes that this input left alone.
        switch (input.take<std::uint8_t>() % 4) {
            case 0: {
                // Read into locals to fix the order of the fields: as arguments of one call they
                // could be evaluated in any order, and the same input could give another record
                // with another compiler.
                const auto type = input.take<std::int32_t>();
                const auto value = input.take<std::int32_t>();
                node.setAttributeValue(id, RemAttributeValue::stored(type, value, input.takeText()), 0);
                break;
            }
            case 1:
                node.setString(id, input.takeText(), 0);
                break;
            case 2:
                node.setBool(id, (input.take<std::uint8_t>() & 1) != 0, 0);
                break;
            default:
                break;
        }
    }
}

template <class Getter>
void readExpectingAnswerOrReport(Getter getter) {
    // The answer itself is dropped. An exception of any other type passes through and ends the run
    // as a finding.
    try {
        getter();
    } catch (const kez::lang::AssertionFailure&) {
    } catch (const StoreError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const kez::lang::ThrowingAssertionHandler assertions;
    // Comes before the access object and the node are made, so that the store is chosen by the
    // time they use it.
    Store::useMemory();
    RemAccess access;
    Resource node = Resource::getRoot().getResource(171, 0).getResource(134, 0);
    Input input(data, size);
    fill(node, input);

    // Each getter has its own guard, so a report from one attribute does not keep the later ones
    // from being read.
    readExpectingAnswerOrReport([&] { return access.getText446(); });
    readExpectingAnswerOrReport([&] { return access.getRenderingIntent449(); });
    readExpectingAnswerOrReport([&] { return access.getText447(); });
    readExpectingAnswerOrReport([&] { return access.getRenderingIntent450(); });
    readExpectingAnswerOrReport([&] { return access.isMonochrome381(); });
    readExpectingAnswerOrReport([&] { return access.getFlag485(); });
    readExpectingAnswerOrReport([&] { return access.getImageMoireReduction486(); });
    readExpectingAnswerOrReport([&] { return access.getFlag481(); });
    readExpectingAnswerOrReport([&] { return access.getFlag451(); });
    readExpectingAnswerOrReport([&] { return access.getText533(); });
    readExpectingAnswerOrReport([&] { return access.getText532(); });
    readExpectingAnswerOrReport([&] { return access.getFlag661(); });
    readExpectingAnswerOrReport([&] { return access.getOverruleEmbeddedProfileIntent548(); });
    readExpectingAnswerOrReport([&] { return access.getOverruleEmbeddedProfileIntent549(); });
    readExpectingAnswerOrReport([&] { return access.getText744(); });
    readExpectingAnswerOrReport([&] { return access.getText743(); });
    readExpectingAnswerOrReport([&] { return access.getText745(); });
    readExpectingAnswerOrReport([&] { return access.getMaximumCoveragePriority763(); });
    readExpectingAnswerOrReport([&] { return access.getForceBlackOverprint597(); });
    readExpectingAnswerOrReport([&] { return access.getFlag550(); });
    // Outside the guard, as fill is: an exception here, even a StoreError, counts as a finding.
    access.disconnect();
    return 0;
}
