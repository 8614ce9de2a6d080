#pragma once
// Files written off the main thread. The main thread hands over a file's whole new text; one worker thread
// writes it with ReplaceFile (a temporary file, synced, renamed over the target, the previous file renamed
// to its backup first when asked). Writes of one file keep their order and collapse: while one is being
// written, only the newest text waiting for that file is kept, so the last one handed over is always the
// last one written; when that write keeps a backup, the text it replaced (the save before it) is what the
// backup gets. Reading a file of the data folder (ReadFile, ReadDataFile) first waits for its
// pending writes, so the process never reads an older copy than it wrote. The storage of texts written is
// given back through RecycledText.

#include <filesystem>
#include <functional>
#include <string>

namespace engine {

class BackgroundWriter {
public:
    // A failed write: the file and why. Called on the main thread, through MainThreadDispatcher (without a
    // handler the failure is logged as an error; a backup that could not be made is logged as a warning).
    using FailureHandler = std::function<void(const std::filesystem::path& path, const std::string& why)>;

    // Queues `text` for `path`. With a `backup` path, the file there when the text lands becomes the backup
    // (see ReplaceFile; `backupMaxBytes` is the most a backup may hold). `onFailure` is told of a failure.
    static void Write(std::filesystem::path path, std::string text, std::filesystem::path backup = {},
                      size_t backupMaxBytes = 0, FailureHandler onFailure = {});
    // Waits until every write handed over so far has landed (or failed).
    static void Flush();
    // Waits for the writes of `path`, and of the files that its writes rename to backups; nothing when it
    // has none.
    static void WaitFor(const std::filesystem::path& path);
    // Writes handed over and not landed yet.
    static size_t PendingCount();
    // An empty text to fill and hand to Write: the storage of a text already written when one is back
    // (saves come again and again at much the same size, so the main thread need not allocate anew), else
    // an empty string.
    static std::string RecycledText();
};

}  // namespace engine
