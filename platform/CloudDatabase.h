// The cloud stand-in's storage: one SQLite file (by default "cloud.sqlite" in the data directory) holding
// the accounts of the sign-in stand-in and the documents of the document-store stand-in. Several game
// processes may share the file (WAL journal, a busy time-out). Synchronous; CloudServices runs it on a
// worker thread.
//
// Sections:
//   CloudValue, CloudDocument     typed document fields and their text and JSON forms
//   CloudDatabase                 accounts, sessions, documents, access rules, the inbox writer's entry point
//
// Access rules, enforced here and not by the callers: an account reads and writes only its own "Users"
// document and reads only its own "Inbox" document; nothing else is reachable from the game. Every
// statement binds its values; no text from outside is spliced into SQL.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json_fwd.hpp>

struct sqlite3;

namespace farm::platform {

// A document field: null, bool, whole number, floating-point number, text, bytes, a timestamp (UTC
// milliseconds since 1970) or the server-time placeholder (replaced by the write's time on the server).
struct ServerTimestamp {
    bool operator==(const ServerTimestamp&) const = default;
};
struct Timestamp {
    int64_t utcMilliseconds = 0;
    bool operator==(const Timestamp&) const = default;
};
struct Bytes {
    std::string data;
    bool operator==(const Bytes&) const = default;
};

struct CloudValue {
    std::variant<std::monostate, bool, int64_t, double, std::string, Bytes, Timestamp, ServerTimestamp> value;

    CloudValue() = default;
    CloudValue(bool b) : value(b) {}
    CloudValue(int64_t i) : value(i) {}
    CloudValue(int i) : value(static_cast<int64_t>(i)) {}
    CloudValue(double d) : value(d) {}
    CloudValue(std::string s) : value(std::move(s)) {}
    CloudValue(const char* s) : value(std::string(s)) {}
    CloudValue(Bytes b) : value(std::move(b)) {}
    CloudValue(Timestamp t) : value(t) {}
    CloudValue(ServerTimestamp t) : value(t) {}

    bool IsNull() const { return std::holds_alternative<std::monostate>(value); }
    template <class T> const T* Get() const { return std::get_if<T>(&value); }
    // The value as text: "" for null, "True"/"False", whole numbers in decimal, a whole double without
    // ".0", bytes in Base64, a timestamp in ISO 8601 (UTC).
    std::string Text() const;
    // Stored form: {"type": ..., "value": ...}; FromStored is nullopt for any other shape.
    nlohmann::json ToStored() const;
    static std::optional<CloudValue> FromStored(const nlohmann::json& stored);
    // For the log: bytes show their length only.
    nlohmann::json ToLogJson() const;

    bool operator==(const CloudValue&) const = default;
};

using CloudDocument = std::map<std::string, CloudValue, std::less<>>;

// The fields of a document in one line of JSON for the log.
std::string DocumentLogText(const CloudDocument& document);

// A field written on a command line: NAME=TEXT (a text), NAME:int=N, NAME:double=X, NAME:bool=true|false,
// or NAME alone (null: only its presence counts). Nullopt, with the reason, for anything else.
std::optional<std::pair<std::string, CloudValue>> ParseFieldArgument(std::string_view argument, std::string* error);

struct CloudAccount {
    std::string UserId;
    std::string DisplayName;
};

// The outcome of one operation: done with a value, failed with a message, or cancelled.
template <class T> struct CloudResult {
    enum class Status { Completed, Faulted, Canceled };
    Status status = Status::Completed;
    T value{};
    std::string error;

    bool IsCompleted() const { return status == Status::Completed; }
    bool IsFaulted() const { return status == Status::Faulted; }
    bool IsCanceled() const { return status == Status::Canceled; }
    static CloudResult Done(T v) { return {Status::Completed, std::move(v), {}}; }
    static CloudResult Failed(std::string message) { return {Status::Faulted, T{}, std::move(message)}; }
    static CloudResult Cancelled() { return {Status::Canceled, T{}, {}}; }
};

class CloudDatabase {
public:
    static constexpr const char* DEFAULT_FILE = "cloud.sqlite";
    static constexpr const char* USERS = "Users";
    static constexpr const char* INBOX = "Inbox";

    // Opens (creating when missing) the file; a file that cannot be opened or is not a database leaves
    // the object unusable: every call then fails with the reason. busyMilliseconds: how long a call waits
    // for another process's lock before it fails.
    explicit CloudDatabase(std::string path, int busyMilliseconds = 2000);
    ~CloudDatabase();
    CloudDatabase(const CloudDatabase&) = delete;
    CloudDatabase& operator=(const CloudDatabase&) = delete;

    // Empty when open and usable, else why not.
    const std::string& OpenError() const { return _openError; }

    // The account of (provider, subject): made on first use with a new id, the display name kept up to
    // date (an empty one leaves it as it is).
    CloudResult<CloudAccount> Account(std::string_view provider, std::string_view subject,
                                      std::string_view displayName);

    // Sessions, which keep a sign-in across launches: the device keeps a random token, the database only
    // its SHA-256 digest, so the file holds nothing that resumes a session. OpenSession gives a new
    // token for the account; ResumeSession the account of a token (nullopt when it has none: closed,
    // never made, or its account gone); CloseSession forgets it.
    CloudResult<std::string> OpenSession(std::string_view uid);
    CloudResult<std::optional<CloudAccount>> ResumeSession(std::string_view token);
    CloudResult<bool> CloseSession(std::string_view token);

    // Reads collection/id as `caller` (the signed-in account's id, empty when none): nullopt when the
    // document does not exist. Refused when the rules forbid it, or when a stored field has a shape
    // this layer does not know (the document is refused whole).
    CloudResult<std::optional<CloudDocument>> Read(std::string_view caller, std::string_view collection,
                                                   std::string_view id);
    // Replaces the whole document as `caller`; ServerTimestamp fields become the write's time.
    CloudResult<bool> Write(std::string_view caller, std::string_view collection, std::string_view id,
                            const CloudDocument& fields);

    // The designers' and tests' entry point for gift inbox documents (no account involved); replaces the
    // whole document.
    CloudResult<bool> WriteInbox(std::string_view id, const CloudDocument& fields);

    // Test hook: called with "write:begun" after a write's transaction has begun and before it commits,
    // and with "read" before each read; it may sleep or end the process.
    void SetHookForTests(std::function<void(const char* stage)> hook) { _hook = std::move(hook); }

private:
    CloudResult<bool> WriteUnchecked(std::string_view collection, std::string_view id, const CloudDocument& fields);
    std::string Failure(std::string_view what) const;

    std::string _path;
    sqlite3* _db = nullptr;
    std::string _openError;
    std::function<void(const char*)> _hook;
};

}  // namespace farm::platform
