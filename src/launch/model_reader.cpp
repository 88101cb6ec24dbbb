// Reading a model's text through its layers of compression. (To be written.)
#include "launch/model_reader.h"

namespace launch {

struct ModelReader::State {
    ReadFailure failure;
};

ModelReader::ModelReader(int, std::string) : state_(new State) {}
ModelReader::~ModelReader() = default;
bool ModelReader::peek(ModelKind&, long long) { return false; }
ssize_t ModelReader::read(char*, size_t) { return -1; }
int ModelReader::layers() const { return 0; }
const ReadFailure& ModelReader::failure() const { return state_->failure; }

}  // namespace launch
