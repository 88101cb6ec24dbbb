// Reading a model's text through its layers of compression: a chain of decoders, each filling
// a fixed input buffer from the one below it and unpacking straight into its caller's buffer.
#include "launch/model_reader.h"

#include <lzma.h>
#include <unistd.h>
#include <zlib.h>
#include <zstd.h>
#include <zstd_errors.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace launch {

namespace {

// Each layer's input buffer: large, so that each read and each decoder call does much work.
constexpr size_t kLayerInputBytes = size_t(1) << 20;
// zlib's window of 2^15 bytes, plus 16: a gzip wrapper rather than zlib's own.
constexpr int kGzipWindowBits = 15 + 16;
// Decoder calls in a row that may take no input and give no output, as when a gzip member
// ends on a call of its own.
constexpr int kMaxIdleSteps = 2;

// What one decoder call did.
struct Step {
    enum Status { more, end, damaged, outOfMemory };
    Status status = more;
    size_t consumed = 0;
    size_t produced = 0;
};

// One kind of compressed data, unpacked call by call. `inputEnded`: no input follows `in`.
class Decoder {
public:
    virtual ~Decoder() = default;
    virtual bool start() = 0;  // false: out of memory
    virtual Step step(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize,
                      bool inputEnded) = 0;
};

// gzip members that follow one another, then any number of zero bytes (which tape blocks and
// some tools pad with); anything else after a member is no gzip member and so damage.
class GzipDecoder : public Decoder {
public:
    ~GzipDecoder() override {
        if (started_) inflateEnd(&z_);
    }
    bool start() override {
        started_ = inflateInit2(&z_, kGzipWindowBits) == Z_OK;
        return started_;
    }
    Step step(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize,
              bool inputEnded) override {
        Step s;
        if (memberEnded_) {
            while (s.consumed < inSize && in[s.consumed] == 0) ++s.consumed;
            if (s.consumed == inSize) {
                s.status = inputEnded ? Step::end : Step::more;
                return s;
            }
            inflateReset(&z_);
            memberEnded_ = false;
        }
        // zlib counts in unsigned int; the buffers are far smaller, but the caller's may not be.
        const size_t inChunk = std::min<size_t>(inSize - s.consumed, UINT_MAX);
        const size_t outChunk = std::min<size_t>(outSize, UINT_MAX);
        z_.next_in = const_cast<uint8_t*>(in + s.consumed);
        z_.avail_in = unsigned(inChunk);
        z_.next_out = out;
        z_.avail_out = unsigned(outChunk);
        const int rc = inflate(&z_, Z_NO_FLUSH);
        s.consumed += inChunk - z_.avail_in;
        s.produced = outChunk - z_.avail_out;
        if (rc == Z_STREAM_END) {
            memberEnded_ = true;
            if (inputEnded && s.consumed == inSize) s.status = Step::end;
        } else if (rc == Z_MEM_ERROR) s.status = Step::outOfMemory;
        else if (rc == Z_BUF_ERROR) s.status = inputEnded ? Step::damaged : Step::more;
        else if (rc != Z_OK) s.status = Step::damaged;
        return s;
    }

private:
    z_stream z_{};
    bool started_ = false;
    bool memberEnded_ = false;
};

// xz streams one after another, with their stream padding, as liblzma reads them.
class XzDecoder : public Decoder {
public:
    ~XzDecoder() override { lzma_end(&x_); }
    bool start() override {
        return lzma_stream_decoder(&x_, UINT64_MAX, LZMA_CONCATENATED) == LZMA_OK;
    }
    Step step(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize,
              bool inputEnded) override {
        x_.next_in = in;
        x_.avail_in = inSize;
        x_.next_out = out;
        x_.avail_out = outSize;
        // With concatenated streams, only the end of the input tells that the last one ended.
        const lzma_ret rc = lzma_code(&x_, inputEnded ? LZMA_FINISH : LZMA_RUN);
        Step s;
        s.consumed = inSize - x_.avail_in;
        s.produced = outSize - x_.avail_out;
        if (rc == LZMA_STREAM_END) s.status = Step::end;
        else if (rc == LZMA_MEM_ERROR) s.status = Step::outOfMemory;
        else if (rc == LZMA_BUF_ERROR) s.status = inputEnded ? Step::damaged : Step::more;
        else if (rc != LZMA_OK) s.status = Step::damaged;
        return s;
    }

private:
    lzma_stream x_ = LZMA_STREAM_INIT;
};

// zstd frames one after another; libzstd passes over skippable frames itself.
class ZstdDecoder : public Decoder {
public:
    ~ZstdDecoder() override { ZSTD_freeDCtx(z_); }
    bool start() override {
        z_ = ZSTD_createDCtx();
        if (!z_) return false;
        // The frame says how large a window it needs; like xz, any the memory allows.
        const ZSTD_bounds window = ZSTD_dParam_getBounds(ZSTD_d_windowLogMax);
        if (!ZSTD_isError(window.error))
            ZSTD_DCtx_setParameter(z_, ZSTD_d_windowLogMax, window.upperBound);
        return true;
    }
    Step step(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize,
              bool inputEnded) override {
        Step s;
        if (inSize == 0 && inputEnded && frameEnded_) {
            s.status = Step::end;
            return s;
        }
        ZSTD_inBuffer input{in, inSize, 0};
        ZSTD_outBuffer output{out, outSize, 0};
        const size_t rc = ZSTD_decompressStream(z_, &output, &input);
        s.consumed = input.pos;
        s.produced = output.pos;
        if (ZSTD_isError(rc)) {
            const ZSTD_ErrorCode code = ZSTD_getErrorCode(rc);
            s.status = code == ZSTD_error_memory_allocation ? Step::outOfMemory : Step::damaged;
            return s;
        }
        // 0: a frame is whole and all of it given out, so the text may end here. A call that
        // moves nothing says nothing of that, but asks for the next frame's header.
        if (input.pos > 0 || output.pos > 0) frameEnded_ = rc == 0;
        if (!inputEnded || input.pos < inSize) return s;
        // With all input taken and room left for output, the frame wants more than there is.
        if (frameEnded_) s.status = Step::end;
        else if (output.pos < outSize) s.status = Step::damaged;
        return s;
    }

private:
    ZSTD_DCtx* z_ = nullptr;
    bool frameEnded_ = false;
};

Decoder* newDecoder(Packing packing) {
    switch (packing) {
        case Packing::gzip: return new (std::nothrow) GzipDecoder;
        case Packing::xz: return new (std::nothrow) XzDecoder;
        case Packing::zstd: return new (std::nothrow) ZstdDecoder;
        case Packing::none: break;
    }
    return nullptr;
}

// A layer of compression: its decoder and the compressed bytes read from below, not yet used.
struct Layer {
    Packing packing = Packing::none;
    std::unique_ptr<Decoder> decoder;
    std::unique_ptr<uint8_t[]> in;
    size_t inPos = 0, inEnd = 0;
    bool inputEnded = false;
    bool ended = false;
};

}  // namespace

struct ModelReader::State {
    int fd = -1;
    std::string sourceHead;  // bytes of the source read before, given back first
    size_t sourceHeadPos = 0;
    bool sourceEnded = false;
    std::vector<Layer> layers;  // outermost first
    std::string textHead;       // the text looked at by peek(), given back first
    size_t textHeadPos = 0;
    bool peeked = false;
    ReadFailure failure;

    ssize_t readSource(uint8_t* out, size_t n);
    ssize_t readLevel(size_t level, uint8_t* out, size_t n);
    ssize_t readLayer(Layer& layer, size_t level, uint8_t* out, size_t n);
    ssize_t fail(ReadFault fault, Packing layer = Packing::none, int error = 0);
    bool addLayer(Packing packing, const std::string& head);
    bool gatherHead(std::string& head);
};

ssize_t ModelReader::State::fail(ReadFault fault, Packing layer, int error) {
    failure.fault = fault;
    failure.layer = layer;
    failure.error = error;
    return -1;
}

ssize_t ModelReader::State::readSource(uint8_t* out, size_t n) {
    if (sourceHeadPos < sourceHead.size()) {
        const size_t count = std::min(n, sourceHead.size() - sourceHeadPos);
        std::memcpy(out, sourceHead.data() + sourceHeadPos, count);
        sourceHeadPos += count;
        return ssize_t(count);
    }
    // A terminal would wait for a second end of input.
    if (sourceEnded) return 0;
    for (;;) {
        const ssize_t got = ::read(fd, out, n);
        if (got >= 0) {
            sourceEnded = got == 0;
            return got;
        }
        if (errno != EINTR) return fail(ReadFault::readError, Packing::none, errno);
    }
}

// The bytes that come out of `level` layers of decoding: 0 is the source as it is.
ssize_t ModelReader::State::readLevel(size_t level, uint8_t* out, size_t n) {
    if (level == 0) return readSource(out, n);
    return readLayer(layers[level - 1], level, out, n);
}

ssize_t ModelReader::State::readLayer(Layer& layer, size_t level, uint8_t* out, size_t n) {
    if (layer.ended || n == 0) return 0;
    int idleSteps = 0;
    for (;;) {
        if (layer.inPos == layer.inEnd && !layer.inputEnded) {
            idleSteps = 0;
            const ssize_t got = readLevel(level - 1, layer.in.get(), kLayerInputBytes);
            if (got < 0) return -1;
            layer.inPos = 0;
            layer.inEnd = size_t(got);
            layer.inputEnded = got == 0;
        }
        const Step s = layer.decoder->step(layer.in.get() + layer.inPos, layer.inEnd - layer.inPos,
                                           out, n, layer.inputEnded);
        layer.inPos += s.consumed;
        if (s.status == Step::damaged) return fail(ReadFault::damaged, layer.packing);
        if (s.status == Step::outOfMemory) return fail(ReadFault::outOfMemory, layer.packing);
        if (s.status == Step::end) layer.ended = true;
        if (s.produced > 0 || layer.ended) return ssize_t(s.produced);
        // Each decoder tells a cut stream itself; this only keeps a stuck one from spinning.
        idleSteps = s.consumed == 0 ? idleSteps + 1 : 0;
        if (idleSteps > kMaxIdleSteps) return fail(ReadFault::damaged, layer.packing);
    }
}

bool ModelReader::State::addLayer(Packing packing, const std::string& head) {
    Layer layer;
    layer.packing = packing;
    layer.decoder.reset(newDecoder(packing));
    layer.in.reset(new (std::nothrow) uint8_t[kLayerInputBytes]);
    if (!layer.decoder || !layer.in || !layer.decoder->start()) {
        fail(ReadFault::outOfMemory, packing);
        return false;
    }
    // The bytes looked at are this layer's first input; the head is far smaller than its buffer.
    std::memcpy(layer.in.get(), head.data(), head.size());
    layer.inEnd = head.size();
    layers.push_back(std::move(layer));
    return true;
}

// Reads up to kSniffBytes from the innermost layer into `head`: fewer only at its end.
bool ModelReader::State::gatherHead(std::string& head) {
    head.resize(kSniffBytes);
    size_t got = 0;
    while (got < kSniffBytes) {
        const ssize_t count =
            readLevel(layers.size(), reinterpret_cast<uint8_t*>(&head[got]), kSniffBytes - got);
        if (count < 0) return false;
        if (count == 0) break;
        got += size_t(count);
    }
    head.resize(got);
    return true;
}

ModelReader::ModelReader(int fd, std::string head) : state_(new State) {
    state_->fd = fd;
    state_->sourceHead = std::move(head);
}

ModelReader::~ModelReader() = default;

bool ModelReader::peek(ModelKind& innerKind, long long size) {
    State& s = *state_;
    s.peeked = true;
    for (;;) {
        if (!s.gatherHead(s.textHead)) return false;
        const ModelKind kind = kindOf(s.textHead, s.layers.empty() ? size : -1);
        if (kind.packing == Packing::none) {
            innerKind = kind;
            return true;
        }
        if (s.layers.size() == size_t(kMaxPackingLayers)) {
            s.fail(ReadFault::tooManyLayers, kind.packing);
            return false;
        }
        if (!s.addLayer(kind.packing, s.textHead)) return false;
    }
}

ssize_t ModelReader::read(char* out, size_t n) {
    State& s = *state_;
    if (s.failure.fault != ReadFault::none) return -1;
    if (!s.peeked) {
        ModelKind ignored;
        if (!peek(ignored)) return -1;
    }
    if (s.textHeadPos < s.textHead.size()) {
        const size_t count = std::min(n, s.textHead.size() - s.textHeadPos);
        std::memcpy(out, s.textHead.data() + s.textHeadPos, count);
        s.textHeadPos += count;
        return ssize_t(count);
    }
    return s.readLevel(s.layers.size(), reinterpret_cast<uint8_t*>(out), n);
}

int ModelReader::layers() const { return int(state_->layers.size()); }

const ReadFailure& ModelReader::failure() const { return state_->failure; }

}  // namespace launch
