// The writer thread: a queue of files, each with the newest text waiting for it.
#include "engine/services/BackgroundWriter.h"

#include "engine/services/Files.h"
#include "engine/services/Log.h"
#include "engine/services/MainThread.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace engine {

namespace {

struct Job {
    std::filesystem::path path;
    std::string text;
    std::filesystem::path backup;
    size_t backupMaxBytes = 0;
    BackgroundWriter::FailureHandler onFailure;
    // The text of a write this one replaced before it began: that save is the one before this one, so it
    // is what the backup must hold (the file on disk is older still).
    std::optional<std::string> backupText;
};

class Writer {
public:
    ~Writer() {
        {
            std::unique_lock lock(_mutex);
            _stopping = true;
        }
        _wake.notify_all();
        if (_thread.joinable()) _thread.join();  // what was handed over is written before the process ends
    }

    void Write(Job job) {
        {
            std::unique_lock lock(_mutex);
            if (!_thread.joinable()) _thread = std::thread([this] { Run(); });
            bool merged = false;
            for (Job& waiting : _queue)
                if (waiting.path == job.path) {
                    // The newer text replaces the one not begun yet, which becomes the backup's text.
                    if (!job.backup.empty()) {
                        if (waiting.backupText) Keep(std::move(*waiting.backupText));
                        waiting.backupText = std::move(waiting.text);
                        waiting.backup = std::move(job.backup);
                        waiting.backupMaxBytes = job.backupMaxBytes;
                    } else {
                        Keep(std::move(waiting.text));
                    }
                    waiting.text = std::move(job.text);
                    if (job.onFailure) waiting.onFailure = std::move(job.onFailure);
                    merged = true;
                    break;
                }
            if (!merged) _queue.push_back(std::move(job));
        }
        _wake.notify_all();
    }

    void WaitUntil(const std::function<bool()>& done) {
        std::unique_lock lock(_mutex);
        _landed.wait(lock, done);
    }

    bool Touches(const Job& job, const std::filesystem::path& path) const {
        return job.path == path || (!job.backup.empty() && job.backup == path);
    }

    void WaitFor(const std::filesystem::path& path) {
        std::unique_lock lock(_mutex);
        _landed.wait(lock, [&] {
            if (_current && Touches(*_current, path)) return false;
            for (const Job& job : _queue)
                if (Touches(job, path)) return false;
            return true;
        });
    }

    void Flush() {
        std::unique_lock lock(_mutex);
        _landed.wait(lock, [&] { return _queue.empty() && !_current; });
    }

    std::string Recycled() {
        std::unique_lock lock(_mutex);
        if (_spare.empty()) return {};
        std::string text = std::move(_spare.back());
        _spare.pop_back();
        return text;
    }

    size_t Pending() {
        std::unique_lock lock(_mutex);
        return _queue.size() + (_current ? 1 : 0);
    }

private:
    void Run() {
        std::unique_lock lock(_mutex);
        while (true) {
            _wake.wait(lock, [&] { return _stopping || !_queue.empty(); });
            if (_queue.empty()) return;  // stopping, and everything written
            Job job = std::move(_queue.front());
            _queue.pop_front();
            _current = &job;
            lock.unlock();
            std::string error;
            bool ok;
            if (job.backupText) {
                // The backup is written from the replaced text first, then the file without a rename.
                if (!files_detail::ReplaceFileNow(job.backup, *job.backupText, {}, 0, &error))
                    error = "cannot keep a backup of " + job.path.string() + ": " + error;
                std::string written;
                ok = files_detail::ReplaceFileNow(job.path, job.text, {}, 0, &written);
                if (!ok) error = written;
            } else {
                ok = files_detail::ReplaceFileNow(job.path, job.text, job.backup, job.backupMaxBytes, &error);
            }
            if (!ok && job.onFailure)
                MainThreadDispatcher::Post([handler = job.onFailure, path = job.path, error] { handler(path, error); });
            else if (!ok)
                MainThreadDispatcher::Post([path = job.path, error] { Log::Error("Could not write " + path.string() + ": " + error); });
            else if (!error.empty())  // written, but the previous file could not become the backup
                MainThreadDispatcher::Post([error] { Log::Warning(error); });
            lock.lock();
            Keep(std::move(job.text));
            if (job.backupText) Keep(std::move(*job.backupText));
            _current = nullptr;
            _landed.notify_all();
        }
    }

    // Keeps a text's storage for RecycledText: the largest few (the saves', not the small files'), none too
    // large to hold on to, smallest first; under the lock.
    void Keep(std::string&& text) {
        size_t room = text.capacity();
        if (room > MAX_SPARE_BYTES) return;
        if (_spare.size() >= MAX_SPARE_TEXTS) {
            if (room <= _spare.front().capacity()) return;
            _spare.erase(_spare.begin());
        }
        text.clear();
        auto at = std::find_if(_spare.begin(), _spare.end(), [&](const std::string& s) { return s.capacity() > room; });
        _spare.insert(at, std::move(text));
    }
    static constexpr size_t MAX_SPARE_TEXTS = 2;
    static constexpr size_t MAX_SPARE_BYTES = size_t{1} << 20;

    std::mutex _mutex;
    std::vector<std::string> _spare;
    std::condition_variable _wake, _landed;
    std::deque<Job> _queue;
    const Job* _current = nullptr;
    bool _stopping = false;
    std::thread _thread;
};

Writer& TheWriter() {
    static Writer writer;
    return writer;
}

// The normal form of a path, from a few kept per thread: the same files are written again and again.
std::filesystem::path Normal(const std::filesystem::path& path) {
    if (path.empty()) return path;
    thread_local std::vector<std::pair<std::string, std::filesystem::path>> known;
    for (const auto& [given, normal] : known)
        if (given == path.native()) return normal;
    if (known.size() >= 8) known.erase(known.begin());
    return known.emplace_back(path.native(), path.lexically_normal()).second;
}

}  // namespace

void BackgroundWriter::Write(std::filesystem::path path, std::string text, std::filesystem::path backup,
                             size_t backupMaxBytes, FailureHandler onFailure) {
    TheWriter().Write(Job{Normal(path), std::move(text), Normal(backup), backupMaxBytes, std::move(onFailure)});
}

std::string BackgroundWriter::RecycledText() { return TheWriter().Recycled(); }

void BackgroundWriter::Flush() { TheWriter().Flush(); }
void BackgroundWriter::WaitFor(const std::filesystem::path& path) { TheWriter().WaitFor(path.lexically_normal()); }
size_t BackgroundWriter::PendingCount() { return TheWriter().Pending(); }

}  // namespace engine
