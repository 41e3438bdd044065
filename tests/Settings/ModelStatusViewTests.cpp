#include "Settings/ModelStatusView.h"

#include <gtest/gtest.h>

namespace {

// What the speech engine says of a model it could not use, in words for people: a reason it
// may give in time, not listed here, reads as the general one.
TEST(ModelRefusalWords, EachReasonReadsInPlainWords) {
    const std::pair<const char*, const char*> reasons[]{
        {"tokens.txt does not end with the blank token",
         "its files don't fit together as one model"},
        {"decoder.int8.onnx is not a transducer's decoder",
         "its files don't fit together as one model"},
        {"the joiner scores durations, but the encoder's url does not name a TDT model",
         "its files don't fit together as one model"},
        {"encoder.int8.onnx is not a complete model file", "some of its files are damaged"},
        {"en-us/means is not the file that was installed", "some of its files are damaged"},
        {"missing model file /models/joiner.int8.onnx", "some of its files are missing or damaged"},
        {"sherpa-onnx refused the transducer model in /models",
         "the speech engine couldn't run it"},
        {"it failed on a moment of silence: Non-zero status code returned",
         "the speech engine couldn't run it"},
        {"its trial load took longer than 60 s", "it took far too long when tried"},
        {"its trial decode ran too long", "it took far too long when tried"},
        {"it needed more memory than a speech model takes",
         "it needed far more memory than a speech model should"},
        {"its trial load was ended by signal 11 (Segmentation fault)", "it crashed when tried"},
        {"it heard nothing of the trial speech", "it heard nothing of a test recording"},
        {"the joiner gave non-finite scores", "it gave meaningless scores when tried"},
        {"its trial load ended with status 3", "its files could not be used"},
        {"", "its files could not be used"},
    };
    for (const auto& [technical, plain] : reasons)
        EXPECT_EQ(ModelStatusView::plainReason(technical), plain) << technical;
}

} // namespace
