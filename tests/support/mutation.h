// Damaged copies of a good input, and the check that the engine keeps its
// promise on each (drawing.h): whatever the bytes, reading ends in a drawing
// read in full or in an error with a status and a one-line message and no
// pages; never a crash, an exception of another kind or a half-read drawing.
// A hang shows as the test's timeout.
#pragma once

#include "drawing/drawing.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

namespace velmora::testing {

// Whether a result keeps the front door's promise: Ok with no message and
// text whose breaks are "\n" only, or an error status with a message of one
// line and no pages.
::testing::AssertionResult keepsThePromise(const drawing::ReadResult &result);

// What one of the engine's own readers gives, put as the front door puts
// it: Ok when `read` returns, the status and message of the ReadError it
// throws otherwise (any other exception goes on to fail the test).
drawing::ReadResult resultOf(const std::function<void()> &read);

// Which damaged copies of the input to make.
struct Mutations {
    qsizetype cutStep = 0;      // every prefix whose length is a multiple of this (0: none)
    qsizetype byteFrom = 0;     // from this byte on, every byteStep-th byte (0: none)...
    qsizetype byteStep = 0;
    QByteArray byteValues;      // ...set to each of these values in turn
    int randomRounds = 0;       // copies with one to four bytes set at random places
    std::uint32_t seed = 20261213;
};

// How the damaged copies fared.
struct MutationTally {
    int read = 0;
    int refused = 0;
};

// Reads every copy with `read` and expects each result to keep the promise.
MutationTally expectMutantsHandled(const QByteArray &original, const Mutations &mutations,
                                   const std::function<drawing::ReadResult(const QByteArray &)> &read);

// The same through the engine's front door (readDrawingData).
MutationTally expectMutantsHandled(const QByteArray &original, const Mutations &mutations);

}  // namespace velmora::testing
