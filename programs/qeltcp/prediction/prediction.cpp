// Predictions: one operation of the plug-in's own code on a file in memory.
#include "prediction.h"

#include <cstdlib>

#include "memory_store.h"

namespace qeltcp {
namespace {

// Runs `call` on `services` in memory. The records are the caller's copies:
// the operations read them only, but take them by pointer.
template <typename Call>
Prediction predict(const std::string& services, Call&& call) {
    MemoryFile file;
    file.text = services.data();
    file.size = services.size();
    useMemoryFile(&file);
    Prediction prediction;
    prediction.result = call();
    useMemoryFile(nullptr);
    prediction.fileRead = file.read;
    if (file.written != nullptr) {
        prediction.edit = TextEdit::between(services, std::string_view(file.written, file.writtenSize));
        std::free(file.written);
    }
    return prediction;
}

}  // namespace

Prediction predictAdd(const std::string& services, const tcpipRecord& record) {
    tcpipRecord copy = record;
    return predict(services, [&] { return caProIfTcpAdd(&copy); });
}

Prediction predictChange(const std::string& services, const tcpipRecord& oldRecord, const tcpipRecord& newRecord) {
    tcpipRecord oldCopy = oldRecord;
    tcpipRecord newCopy = newRecord;
    return predict(services, [&] { return caProIfTcpChange(&oldCopy, &newCopy); });
}

Prediction predictDelete(const std::string& services, const tcpipRecord& record) {
    tcpipRecord copy = record;
    return predict(services, [&] { return caProIfTcpDelete(&copy); });
}

}  // namespace qeltcp
