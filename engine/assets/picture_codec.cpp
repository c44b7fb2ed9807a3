/*
 * Wraps a codec's own decoding in the steps common to both output forms: the output is emptied,
 * the file's size on disk is tested, and only then does the virtual decodeWhole or decodeRows run.
 * A failed decode empties the output again. Failure text goes to the caller's string or, without
 * one, to the log.
 */
#include "engine/assets/picture_codec.h"

#include <sys/stat.h>

#include <cstdarg>
#include <cstdio>

#include "engine/assets/picture_header.h"
#include "engine/base/log.h"

namespace eng {
namespace {

// A file that grew past the limit since it was looked up is not read either.
bool fileSizeAllowed(const Picture& picture, std::string* failure) {
    struct stat st;
    // A failed stat counts as allowed, so a file that cannot be examined still goes on to the
    // codec's decoding.
    if (::stat(picture.path.c_str(), &st) != 0 || st.st_size <= kMostPictureFileBytes) return true;
    reportPictureFailure(failure, "picture \"%s\" is too large a file to decode: %lld bytes (at most %lld)",
                         picture.name.c_str(), static_cast<long long>(st.st_size), kMostPictureFileBytes);
    return false;
}

}  // namespace

void reportPictureFailure(std::string* kept, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    if (kept) {
        // A longer line is cut to 511 characters and its terminator.
        char line[512];
        std::vsnprintf(line, sizeof line, fmt, args);
        kept->assign(line);
    } else {
        logAtV(kLogWarn, "render", fmt, args);
    }
    va_end(args);
}

bool PictureCodec::decode(const Picture& picture, DecodedPicture& out, std::string* failure) const {
    out = DecodedPicture{};
    if (!fileSizeAllowed(picture, nullptr)) return false;
    if (decodeWhole(picture, out, failure)) return true;
    out = DecodedPicture{};
    return false;
}

bool PictureCodec::decode(const Picture& picture, PictureRows& out, std::string* failure) const {
    out = PictureRows{};
    if (!fileSizeAllowed(picture, failure)) return false;
    if (decodeRows(picture, out, failure)) return true;
    // Rows gathered before the failure are dropped, so the caller is not left with part of a
    // picture.
    out = PictureRows{};
    return false;
}

}  // namespace eng
