/*
 * Makes damaged copies of a good input (prefixes, bytes set to chosen values at a stride, and
 * seeded random byte changes) and reads each one through a function the caller gives.
 * keepsThePromise then checks that the result is either a full read or a clean refusal. resultOf
 * turns a reader that throws ReadError into the same result shape, and the tally counts the copies
 * that were read and those that were refused.
 */
#include "mutation.h"

#include "drawing/reader.h"

#include <random>
#include <string>

namespace velmora::testing {

namespace {

// Recurses into group members, so a carriage return at any depth fails the check; an empty list
// passes.
bool breaksOnlyAsNewlines(const std::vector<drawing::Shape> &shapes)
{
    for (const drawing::Shape &shape : shapes) {
        if (shape.text.contains(QLatin1Char('\r')) || !breaksOnlyAsNewlines(shape.members))
            return false;
    }
    return true;
}

}  // namespace

::testing::AssertionResult keepsThePromise(const drawing::ReadResult &result)
{
    if (result.ok()) {
        if (!result.message.isEmpty())
            return ::testing::AssertionFailure() << "a drawing read in full carries the message \""
                                                 << result.message.toStdString() << '"';
        for (const drawing::Page &page : result.drawing.pages) {
            if (!breaksOnlyAsNewlines(page.shapes))
                return ::testing::AssertionFailure() << "a shape's text on page \"" << page.name.toStdString()
                                                     << "\" holds a carriage return";
        }
        return ::testing::AssertionSuccess();
    }
    // A refusal must carry a message, that message must fit on one line, and no pages may survive.
    if (result.message.isEmpty())
        return ::testing::AssertionFailure() << "an error (status " << int(result.status) << ") without a message";
    if (result.message.contains(QLatin1Char('\n')) || result.message.contains(QLatin1Char('\r')))
        return ::testing::AssertionFailure() << "an error message that breaks its line: "
                                             << result.message.toStdString();
    if (!result.drawing.pages.empty())
        return ::testing::AssertionFailure() << "an error that keeps " << result.drawing.pages.size() << " pages";
    return ::testing::AssertionSuccess();
}

drawing::ReadResult resultOf(const std::function<void()> &read)
{
    drawing::ReadResult result;
    // Only ReadError is caught, so any other exception leaves this function; when read returns,
    // the default-constructed result comes back untouched.
    try {
        read();
    } catch (const drawing::ReadError &error) {
        result.status = error.status();
        result.message = error.message();
    }
    return result;
}

MutationTally expectMutantsHandled(const QByteArray &original, const Mutations &mutations,
                                   const std::function<drawing::ReadResult(const QByteArray &)> &read)
{
    MutationTally tally;
    const auto check = [&](const QByteArray &bytes, const std::string &what) {
        const drawing::ReadResult result = read(bytes);
        EXPECT_TRUE(keepsThePromise(result)) << what;
        // Each copy is counted once: as read when ok() holds, as refused otherwise.
        ++(result.ok() ? tally.read : tally.refused);
    };
    if (mutations.cutStep > 0) {
        // Prefixes of length 0, step, 2*step and so on up to but not including the full size, so
        // the whole input is never among them; cutStep 4 on 10 bytes cuts at 0, 4 and 8.
        for (qsizetype cut = 0; cut < original.size(); cut += mutations.cutStep)
            check(original.first(cut), "cut at " + std::to_string(cut));
    }
    if (mutations.byteStep > 0) {
        // Each chosen position gets every value in byteValues, each on its own fresh copy; an
        // empty byteValues makes no copies.
        for (qsizetype at = mutations.byteFrom; at < original.size(); at += mutations.byteStep) {
            for (const char value : mutations.byteValues) {
                QByteArray bytes = original;
                bytes[at] = value;
                check(bytes, "byte " + std::to_string(at) + " set to " + std::to_string(std::uint8_t(value)));
            }
        }
    }
    std::mt19937 random(mutations.seed);
    // An empty input is skipped because the position below is taken modulo its size.
    for (int round = 0; round < mutations.randomRounds && !original.isEmpty(); ++round) {
        QByteArray bytes = original;
        // One to four changes; positions may repeat and a new value may equal the old byte, so a
        // round can leave the input unchanged.
        const int changes = 1 + int(random() % 4);
        for (int i = 0; i < changes; ++i) {
            const qsizetype at = qsizetype(random() % std::uint32_t(bytes.size()));
            bytes[at] = char(random() % 256);
        }
        check(bytes, "random round " + std::to_string(round));
    }
    return tally;
}

MutationTally expectMutantsHandled(const QByteArray &original, const Mutations &mutations)
{
    return expectMutantsHandled(original, mutations, [](const QByteArray &bytes) { return drawing::readDrawingData(bytes); });
}

}  // namespace velmora::testing
