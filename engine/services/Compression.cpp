/*
 * Packs and unpacks byte strings with zlib. Packing is one call into a buffer sized for the worst
 * case; unpacking streams through a fixed chunk, so the output grows with what really comes out
 * and is checked against the caller's limit along the way. Every early return after inflateInit
 * succeeds calls inflateEnd first.
 */
#include "engine/services/Compression.h"

#include <zlib.h>

#include <algorithm>

namespace engine {

namespace {

std::optional<std::string> Fail(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return std::nullopt;
}

}  // namespace

std::string ZlibCompress(std::string_view data, int level) {
    uLongf size = compressBound(uLong(data.size()));
    std::string out(size, '\0');
    int rc = compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                       uLong(data.size()), std::clamp(level, -1, 9));
    if (rc != Z_OK) return {};  // only on out of memory: compressBound always fits
    out.resize(size);
    return out;
}

std::optional<std::string> ZlibInflate(std::string_view data, size_t maxBytes, std::string* error) {
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return Fail(error, "zlib: cannot start inflating");
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = uInt(data.size());

    std::string out;
    char chunk[16384];
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk);
        stream.avail_out = sizeof chunk;
        // Z_BUF_ERROR means no progress was possible. The output chunk is fresh on each turn, so
        // the input has run out before the stream's end; empty input ends here too.
        rc = inflate(&stream, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) {
            std::string why = rc == Z_BUF_ERROR ? "truncated stream" : stream.msg ? stream.msg : "corrupt stream";
            inflateEnd(&stream);
            return Fail(error, "zlib: " + why);
        }
        size_t produced = sizeof chunk - stream.avail_out;
        // Checked before appending, so out never grows past maxBytes; a result of exactly maxBytes
        // is accepted.
        if (out.size() + produced > maxBytes) {
            inflateEnd(&stream);
            return Fail(error, "zlib: inflated data exceeds " + std::to_string(maxBytes) + " bytes");
        }
        out.append(chunk, produced);
    }
    size_t trailing = stream.avail_in;
    inflateEnd(&stream);
    if (trailing != 0) return Fail(error, "zlib: " + std::to_string(trailing) + " bytes after the end of the stream");
    return out;
}

}  // namespace engine
