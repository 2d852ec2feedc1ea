// Opening a damaged preferences file: any bytes either open as a store (whose entries read and
// which takes a write) or are refused with a reason.
#include <cstdlib>
#include <filesystem>

#include "platform/core/log.h"
#include "platform/prefs/sqlite/sqlite_prefs.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    bh::fuzz::Init();
    const std::string& path = bh::fuzz::ScratchFile(data, size, ".sqlite");
    std::error_code ec;
    std::filesystem::remove(path + "-wal", ec);
    std::filesystem::remove(path + "-shm", ec);
    std::string why;
    bh::SqlitePrefsOptions options;
    options.busyTimeoutMs = 0;
    if (auto store = bh::SqlitePrefsStore::Open(path, &why, options)) {
        for (const bh::PrefEntry& e : store->Entries()) (void)store->HasKey(e.key);
        store->SetInt("FuzzKey", 1);
        if (store->GetInt("FuzzKey") != 1 && !store->ReadOnly()) std::abort();
    } else if (why.empty()) {
        std::abort();  // a refusal always says why
    }
    bh::Log::Clear();
    return 0;
}
