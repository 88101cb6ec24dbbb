// The fitting of a model as the program uploads it: the wrapped glBufferData and its lookup.
#include "launch/upload_fit.h"

#include <dlfcn.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <new>

#include "load/load_workers.h"

namespace {

// GL's types and values, spelt out: the library links no GL and includes none of its headers.
using GLenum = unsigned int;
using GLbitfield = unsigned int;
using GLboolean = unsigned char;
using GLsizeiptr = std::ptrdiff_t;
using GLintptr = std::ptrdiff_t;
constexpr GLbitfield kMapWriteBit = 0x0002;
constexpr GLbitfield kMapInvalidateBufferBit = 0x0008;

using ProcAddress = void (*)();
using GetProcAddress = ProcAddress (*)(const unsigned char*);
using BufferData = void (*)(GLenum, GLsizeiptr, const void*, GLenum);
using MapBufferRange = void* (*)(GLenum, GLintptr, GLsizeiptr, GLbitfield);
using UnmapBuffer = GLboolean (*)(GLenum);

constexpr size_t kPointBytes = 3 * sizeof(float);

// The program's uploads, numbered from 0: the positions, then the normals.
enum Upload : unsigned { kPositions = 0, kNormals = 1 };

// Set by fitUploads before the program's main runs; the wrapper runs on the program's one GL
// thread, so nothing here is shared between threads.
struct UploadFitting {
    bool on = false;
    fit::UpAxis up = fit::UpAxis::y;
    unsigned uploadsSeen = 0;
    fit::Placement placement;  // from the positions; the identity until they are seen
    BufferData realBufferData = nullptr;
    MapBufferRange mapRange = nullptr;
    UnmapBuffer unmap = nullptr;
};
UploadFitting fitting;

GetProcAddress realGetProcAddress() {
    static const auto real =
        reinterpret_cast<GetProcAddress>(::dlsym(RTLD_NEXT, "glXGetProcAddressARB"));
    return real;
}

template <class F>
F lookUp(const char* name) {
    const GetProcAddress real = realGetProcAddress();
    return real ? reinterpret_cast<F>(real(reinterpret_cast<const unsigned char*>(name))) : nullptr;
}

// Writes `write(out)`'s floats, as many as the program's array has, into the buffer bound to
// `target` in place of that array: into the buffer's mapping, or else into a placed copy.
// Returns whether they went up; when not even the copy could be held or written, the program's
// array went up unchanged.
template <class Write>
bool uploadWritten(GLenum target, GLsizeiptr size, const void* data, GLenum usage,
                   Write&& write) {
    // The workers' bookkeeping is all that allocates.
    const auto written = [&](float* out) {
        try {
            write(out);
            return true;
        } catch (const std::bad_alloc&) {
            return false;
        }
    };
    if (!fitting.mapRange) fitting.mapRange = lookUp<MapBufferRange>("glMapBufferRange");
    if (!fitting.unmap) fitting.unmap = lookUp<UnmapBuffer>("glUnmapBuffer");
    if (fitting.mapRange && fitting.unmap) {
        fitting.realBufferData(target, size, nullptr, usage);
        if (void* const mapped =
                fitting.mapRange(target, 0, size, kMapWriteBit | kMapInvalidateBufferBit)) {
            const bool wrote = written(static_cast<float*>(mapped));
            // False from the unmapping means the driver lost what was written.
            if (fitting.unmap(target) && wrote) return true;
        }
    }
    const std::unique_ptr<float[]> copy(
        new (std::nothrow) float[static_cast<size_t>(size) / sizeof(float)]);
    const bool wrote = copy && written(copy.get());
    fitting.realBufferData(target, size, wrote ? copy.get() : data, usage);
    return wrote;
}

// The placement from the box of the uploaded positions; the identity when the workers'
// bookkeeping cannot be held, and then the model shows where its file puts it.
fit::Placement placementOf(const float* xyz, size_t points, unsigned workers) {
    try {
        return fit::placementFor(fit::boundsOf(xyz, points, workers), fitting.up);
    } catch (const std::bad_alloc&) {
        return fit::Placement{};
    }
}

void fitPositions(GLenum target, GLsizeiptr size, const float* xyz, size_t points,
                  GLenum usage) {
    const unsigned workers = usableCores();
    fitting.placement = placementOf(xyz, points, workers);
    if (fitting.placement.identity) {
        fitting.realBufferData(target, size, xyz, usage);
        return;
    }
    const bool placed = uploadWritten(target, size, xyz, usage, [&](float* out) {
        fit::placePositions(fitting.placement, xyz, out, points, workers);
    });
    // Normals are not turned for positions that were not.
    if (!placed) fitting.placement = fit::Placement{};
}

// Whether every corner has the program's default normal, (0, 0, 1): the model has no normal
// of its own, and obj_fit's copy would leave the program that default. False when the
// workers' bookkeeping cannot be held.
bool onlyDefaultNormals(const float* xyz, size_t points, unsigned workers) {
    constexpr float kDefaultNormal[3] = {0.0f, 0.0f, 1.0f};
    try {
        return fit::allPointsAre(xyz, points, kDefaultNormal, workers);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void turnNormals(GLenum target, GLsizeiptr size, const float* xyz, size_t points, GLenum usage) {
    const unsigned workers = usableCores();
    if (fitting.up != fit::UpAxis::z || fitting.placement.identity ||
        onlyDefaultNormals(xyz, points, workers)) {
        fitting.realBufferData(target, size, xyz, usage);
        return;
    }
    uploadWritten(target, size, xyz, usage, [&](float* out) {
        fit::turnNormals(fitting.placement, xyz, out, points, workers);
    });
}

void fittedBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage) {
    const unsigned upload = fitting.uploadsSeen++;
    const bool wholePoints = size > 0 && static_cast<size_t>(size) % kPointBytes == 0;
    if (upload > kNormals || !data || !wholePoints) {
        fitting.realBufferData(target, size, data, usage);
        return;
    }
    const float* const xyz = static_cast<const float*>(data);
    const size_t points = static_cast<size_t>(size) / kPointBytes;
    if (upload == kPositions) fitPositions(target, size, xyz, points, usage);
    else turnNormals(target, size, xyz, points, usage);
}

}  // namespace

namespace launch {

void fitUploads(fit::UpAxis up) {
    fitting.on = true;
    fitting.up = up;
}

}  // namespace launch

extern "C" void (*glXGetProcAddressARB(const unsigned char* name))() {
    const GetProcAddress real = realGetProcAddress();
    const ProcAddress found = real ? real(name) : nullptr;
    if (!found || !fitting.on || std::strcmp(reinterpret_cast<const char*>(name), "glBufferData") != 0)
        return found;
    fitting.realBufferData = reinterpret_cast<BufferData>(found);
    return reinterpret_cast<ProcAddress>(fittedBufferData);
}
