// Every cap the engine enforces on what it reads, in one place. A file that
// exceeds one is refused with a clear message instead of costing unbounded
// memory or time. Together they keep one drawing being read under 1 GB: the
// file, one inflated part, its conversion to UTF-8 and the texts kept.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velmora::drawing::limits {

// The largest drawing file the engine loads at all.
inline constexpr std::uint64_t maxFileSize = 256ull * 1024 * 1024;

// The largest size one part or stream may have once inflated.
inline constexpr std::uint64_t maxInflatedPartSize = 128ull * 1024 * 1024;

// The most bytes all inflated parts of one drawing may take together.
inline constexpr std::uint64_t maxInflatedTotal = 512ull * 1024 * 1024;

// The largest an XML document in another encoding than UTF-8 may grow to
// once converted to UTF-8 for reading (a Windows-1252 byte can take three).
inline constexpr std::uint64_t maxConvertedXmlSize = 256ull * 1024 * 1024;

// How deep groups and references may nest.
inline constexpr int maxNestingDepth = 256;

// How deep XML elements may nest inside one part.
inline constexpr int maxXmlDepth = 4096;

// The most shape text one drawing may hold, in UTF-16 code units.
inline constexpr std::uint64_t maxTextTotal = 64ull * 1024 * 1024;

// How many entries a package, pages, shapes or masters may count.
inline constexpr std::size_t maxEntries = 1'000'000;

// How many shape data rows, user-defined cells and hyperlinks all shapes
// together may show, their masters' rows included: a master's rows are
// shown again in every instance, so a few stored rows can make many.
inline constexpr std::size_t maxShownRows = 4'000'000;

// How many chunk records the binary reader parses in one drawing (a file
// whose streams are shared many times over must not cost unbounded time).
inline constexpr std::size_t maxRecords = 8'000'000;

// How many bytes of its document stream the binary reader may walk through
// without compression: twice the stream's size plus this allowance. A
// stream that many pointers share is walked once for each of them, so a
// small file could otherwise make it walk its bytes without end (streams
// stored compressed are already held by maxInflatedTotal).
inline constexpr std::uint64_t streamWalkAllowance = 16ull * 1024 * 1024;

}  // namespace velmora::drawing::limits
