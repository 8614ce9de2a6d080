#include "platform/CloudDatabase.h"

#include <sqlite3.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <random>

#include <nlohmann/json.hpp>

#include "engine/services/Crypto.h"

namespace farm::platform {

using nlohmann::json;

// ---- Values ----

namespace {

std::string DoubleText(double d) {
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.0f", d);
        return buffer;
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.17g", d);
    return buffer;
}

std::string IsoTime(int64_t ms) {
    std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms % 1000));
    return buffer;
}

int64_t NowMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

std::string CloudValue::Text() const {
    struct Visitor {
        std::string operator()(std::monostate) const { return ""; }
        std::string operator()(bool b) const { return b ? "True" : "False"; }
        std::string operator()(int64_t i) const { return std::to_string(i); }
        std::string operator()(double d) const { return DoubleText(d); }
        std::string operator()(const std::string& s) const { return s; }
        std::string operator()(const Bytes& b) const { return engine::Base64::Encode(b.data); }
        std::string operator()(Timestamp t) const { return IsoTime(t.utcMilliseconds); }
        std::string operator()(ServerTimestamp) const { return "ServerTimestamp"; }
    };
    return std::visit(Visitor{}, value);
}

json CloudValue::ToStored() const {
    struct Visitor {
        json operator()(std::monostate) const { return {{"type", "null"}}; }
        json operator()(bool b) const { return {{"type", "bool"}, {"value", b}}; }
        json operator()(int64_t i) const { return {{"type", "int"}, {"value", i}}; }
        json operator()(double d) const { return {{"type", "double"}, {"value", d}}; }
        json operator()(const std::string& s) const { return {{"type", "string"}, {"value", s}}; }
        json operator()(const Bytes& b) const {
            return {{"type", "bytes"}, {"value", engine::Base64::Encode(b.data)}};
        }
        json operator()(Timestamp t) const { return {{"type", "timestamp"}, {"value", t.utcMilliseconds}}; }
        json operator()(ServerTimestamp) const { return {{"type", "timestamp"}, {"value", NowMilliseconds()}}; }
    };
    return std::visit(Visitor{}, value);
}

std::optional<CloudValue> CloudValue::FromStored(const json& stored) {
    if (!stored.is_object() || !stored.contains("type") || !stored["type"].is_string()) return std::nullopt;
    const std::string type = stored["type"].get<std::string>();
    if (type == "null") return CloudValue{};
    if (!stored.contains("value")) return std::nullopt;
    const json& v = stored["value"];
    if (type == "bool" && v.is_boolean()) return CloudValue(v.get<bool>());
    if (type == "int" && v.is_number_integer()) return CloudValue(v.get<int64_t>());
    if (type == "double" && v.is_number()) return CloudValue(v.get<double>());
    if (type == "string" && v.is_string()) return CloudValue(v.get<std::string>());
    if (type == "timestamp" && v.is_number_integer()) return CloudValue(Timestamp{v.get<int64_t>()});
    if (type == "bytes" && v.is_string())
        if (std::optional<std::string> bytes = engine::Base64::Decode(v.get<std::string>()))
            return CloudValue(Bytes{std::move(*bytes)});
    return std::nullopt;
}

json CloudValue::ToLogJson() const {
    if (const Bytes* b = Get<Bytes>()) return "<" + std::to_string(b->data.size()) + " bytes>";
    if (IsNull()) return nullptr;
    if (const bool* b = Get<bool>()) return *b;
    if (const int64_t* i = Get<int64_t>()) return *i;
    if (const double* d = Get<double>()) return *d;
    return Text();
}

std::string DocumentLogText(const CloudDocument& document) {
    json out = json::object();
    for (const auto& [name, value] : document) out[name] = value.ToLogJson();
    return out.dump();
}

std::optional<std::pair<std::string, CloudValue>> ParseFieldArgument(std::string_view argument, std::string* error) {
    auto fail = [&](std::string why) -> std::optional<std::pair<std::string, CloudValue>> {
        if (error) *error = std::move(why) + " in \"" + std::string(argument) + "\"";
        return std::nullopt;
    };
    size_t equals = argument.find('=');
    std::string_view head = argument.substr(0, equals);
    size_t colon = head.find(':');
    std::string name(head.substr(0, colon));
    if (name.empty()) return fail("a field needs a name");
    if (equals == std::string_view::npos) {
        if (colon != std::string_view::npos) return fail("a typed field needs a value");
        return std::pair{name, CloudValue()};
    }
    std::string value(argument.substr(equals + 1));
    std::string type = colon == std::string_view::npos ? "text" : std::string(head.substr(colon + 1));
    if (type == "text") return std::pair{name, CloudValue(value)};
    if (type == "bool") {
        if (value != "true" && value != "false") return fail("a bool is true or false");
        return std::pair{name, CloudValue(value == "true")};
    }
    try {
        size_t used = 0;
        if (type == "int") {
            long long number = std::stoll(value, &used);
            if (used == value.size()) return std::pair{name, CloudValue(static_cast<int64_t>(number))};
        } else if (type == "double") {
            double number = std::stod(value, &used);
            if (used == value.size() && std::isfinite(number)) return std::pair{name, CloudValue(number)};
        } else {
            return fail("the type is int, double or bool");
        }
    } catch (const std::exception&) {
    }
    return fail("not a " + type);
}

// ---- Opening ----

namespace {

// A statement with its values bound; finalised when it goes.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) { _rc = sqlite3_prepare_v2(db, sql, -1, &_stmt, nullptr); }
    ~Statement() { sqlite3_finalize(_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    bool Prepared() const { return _rc == SQLITE_OK && _stmt; }
    Statement& Bind(int index, std::string_view text) {
        sqlite3_bind_text(_stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& Bind(int index, int64_t number) {
        sqlite3_bind_int64(_stmt, index, number);
        return *this;
    }
    int Step() { return sqlite3_step(_stmt); }
    std::string Column(int index) const {
        const unsigned char* text = sqlite3_column_text(_stmt, index);
        return text ? std::string(reinterpret_cast<const char*>(text), sqlite3_column_bytes(_stmt, index)) : "";
    }

private:
    sqlite3_stmt* _stmt = nullptr;
    int _rc = SQLITE_ERROR;
};

bool Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

std::string NewUserId() {
    static constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device device;
    std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof ALPHABET) - 2);
    std::string id;
    for (int i = 0; i < 28; ++i) id += ALPHABET[pick(device)];
    return id;
}

}  // namespace

CloudDatabase::CloudDatabase(std::string path, int busyMilliseconds) : _path(std::move(path)) {
    int rc = sqlite3_open_v2(_path.c_str(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW,
                             nullptr);
    if (rc != SQLITE_OK) {
        _openError = "cannot open the cloud database " + _path + ": " + (_db ? sqlite3_errmsg(_db) : "out of memory");
        sqlite3_close(_db);
        _db = nullptr;
        return;
    }
    sqlite3_busy_timeout(_db, busyMilliseconds);
    // WAL lets another game read while this one writes; the first statement also finds a damaged file.
    if (!Exec(_db, "PRAGMA journal_mode=WAL") ||
        !Exec(_db,
              "CREATE TABLE IF NOT EXISTS accounts(provider TEXT NOT NULL, subject TEXT NOT NULL, uid TEXT NOT NULL "
              "UNIQUE, display_name TEXT NOT NULL, PRIMARY KEY(provider, subject));"
              "CREATE TABLE IF NOT EXISTS docs(collection TEXT NOT NULL, id TEXT NOT NULL, fields TEXT NOT NULL, "
              "updated INTEGER NOT NULL, PRIMARY KEY(collection, id));"
              "CREATE TABLE IF NOT EXISTS sessions(digest TEXT PRIMARY KEY, uid TEXT NOT NULL, "
              "created INTEGER NOT NULL);")) {
        _openError = Failure("cannot use the cloud database " + _path);
        sqlite3_close(_db);
        _db = nullptr;
    }
}

CloudDatabase::~CloudDatabase() { sqlite3_close(_db); }

std::string CloudDatabase::Failure(std::string_view what) const {
    return std::string(what) + ": " + (_db ? sqlite3_errmsg(_db) : _openError.c_str());
}

// ---- Accounts ----

CloudResult<CloudAccount> CloudDatabase::Account(std::string_view provider, std::string_view subject,
                                                 std::string_view displayName) {
    using R = CloudResult<CloudAccount>;
    if (!_db) return R::Failed(_openError);
    if (provider.empty() || subject.empty()) return R::Failed("an account needs a provider and a subject");
    {
        Statement insert(_db,
                         "INSERT INTO accounts(provider, subject, uid, display_name) VALUES(?1, ?2, ?3, ?4) "
                         "ON CONFLICT(provider, subject) DO UPDATE SET display_name = CASE WHEN excluded.display_name = '' "
                         "THEN display_name ELSE excluded.display_name END");
        if (!insert.Prepared()) return R::Failed(Failure("cannot sign in"));
        std::string uid = NewUserId();
        insert.Bind(1, provider).Bind(2, subject).Bind(3, uid).Bind(4, displayName);
        if (insert.Step() != SQLITE_DONE) return R::Failed(Failure("cannot sign in"));
    }
    Statement select(_db, "SELECT uid, display_name FROM accounts WHERE provider = ?1 AND subject = ?2");
    if (!select.Prepared()) return R::Failed(Failure("cannot sign in"));
    select.Bind(1, provider).Bind(2, subject);
    if (select.Step() != SQLITE_ROW) return R::Failed(Failure("cannot sign in"));
    return R::Done({select.Column(0), select.Column(1)});
}

// ---- Sessions ----

namespace {

std::string SessionDigest(std::string_view token) { return engine::ToHex(engine::Sha256(token)); }

}  // namespace

CloudResult<std::string> CloudDatabase::OpenSession(std::string_view uid) {
    using R = CloudResult<std::string>;
    if (!_db) return R::Failed(_openError);
    if (uid.empty()) return R::Failed("a session needs an account");
    std::random_device device;
    std::string bytes;
    for (int i = 0; i < 32; ++i) bytes += static_cast<char>(device() & 0xFF);
    std::string token = engine::ToHex(bytes);
    Statement insert(_db, "INSERT INTO sessions(digest, uid, created) VALUES(?1, ?2, ?3)");
    if (!insert.Prepared()) return R::Failed(Failure("cannot open a session"));
    insert.Bind(1, SessionDigest(token)).Bind(2, uid).Bind(3, NowMilliseconds());
    if (insert.Step() != SQLITE_DONE) return R::Failed(Failure("cannot open a session"));
    return R::Done(token);
}

CloudResult<std::optional<CloudAccount>> CloudDatabase::ResumeSession(std::string_view token) {
    using R = CloudResult<std::optional<CloudAccount>>;
    if (!_db) return R::Failed(_openError);
    if (token.empty()) return R::Done(std::nullopt);
    Statement select(_db,
                     "SELECT a.uid, a.display_name FROM sessions s JOIN accounts a ON a.uid = s.uid "
                     "WHERE s.digest = ?1");
    if (!select.Prepared()) return R::Failed(Failure("cannot resume the session"));
    select.Bind(1, SessionDigest(token));
    int rc = select.Step();
    if (rc == SQLITE_DONE) return R::Done(std::nullopt);
    if (rc != SQLITE_ROW) return R::Failed(Failure("cannot resume the session"));
    return R::Done(CloudAccount{select.Column(0), select.Column(1)});
}

CloudResult<bool> CloudDatabase::CloseSession(std::string_view token) {
    using R = CloudResult<bool>;
    if (!_db) return R::Failed(_openError);
    Statement remove(_db, "DELETE FROM sessions WHERE digest = ?1");
    if (!remove.Prepared()) return R::Failed(Failure("cannot close the session"));
    remove.Bind(1, SessionDigest(token));
    if (remove.Step() != SQLITE_DONE) return R::Failed(Failure("cannot close the session"));
    return R::Done(true);
}

// ---- Documents ----

namespace {

bool MayRead(std::string_view caller, std::string_view collection, std::string_view id) {
    return !caller.empty() && caller == id &&
           (collection == CloudDatabase::USERS || collection == CloudDatabase::INBOX);
}

bool MayWrite(std::string_view caller, std::string_view collection, std::string_view id) {
    return !caller.empty() && caller == id && collection == CloudDatabase::USERS;
}

}  // namespace

CloudResult<std::optional<CloudDocument>> CloudDatabase::Read(std::string_view caller, std::string_view collection,
                                                               std::string_view id) {
    using R = CloudResult<std::optional<CloudDocument>>;
    if (!MayRead(caller, collection, id))
        return R::Failed("permission denied: reading " + std::string(collection) + " of another account");
    if (!_db) return R::Failed(_openError);
    if (_hook) _hook("read");
    Statement select(_db, "SELECT fields FROM docs WHERE collection = ?1 AND id = ?2");
    if (!select.Prepared()) return R::Failed(Failure("cannot read"));
    select.Bind(1, collection).Bind(2, id);
    int rc = select.Step();
    if (rc == SQLITE_DONE) return R::Done(std::nullopt);
    if (rc != SQLITE_ROW) return R::Failed(Failure("cannot read"));
    json stored = json::parse(select.Column(0), nullptr, false);
    if (!stored.is_object()) return R::Failed("the stored document is damaged");
    CloudDocument document;
    for (const auto& [name, field] : stored.items()) {
        std::optional<CloudValue> value = CloudValue::FromStored(field);
        if (!value) return R::Failed("the stored document's field \"" + name + "\" has no known type");
        document.emplace(name, std::move(*value));
    }
    return R::Done(std::move(document));
}

CloudResult<bool> CloudDatabase::Write(std::string_view caller, std::string_view collection, std::string_view id,
                                       const CloudDocument& fields) {
    if (!MayWrite(caller, collection, id))
        return CloudResult<bool>::Failed("permission denied: writing " + std::string(collection) +
                                         (collection == INBOX ? "" : " of another account"));
    return WriteUnchecked(collection, id, fields);
}

CloudResult<bool> CloudDatabase::WriteInbox(std::string_view id, const CloudDocument& fields) {
    if (id.empty()) return CloudResult<bool>::Failed("an inbox needs an account id");
    return WriteUnchecked(INBOX, id, fields);
}

CloudResult<bool> CloudDatabase::WriteUnchecked(std::string_view collection, std::string_view id,
                                                const CloudDocument& fields) {
    using R = CloudResult<bool>;
    if (!_db) return R::Failed(_openError);
    json stored = json::object();
    for (const auto& [name, value] : fields) stored[name] = value.ToStored();
    // One transaction: a process ended half-way leaves the previous document whole.
    if (!Exec(_db, "BEGIN IMMEDIATE")) return R::Failed(Failure("cannot write"));
    Statement replace(_db, "INSERT OR REPLACE INTO docs(collection, id, fields, updated) VALUES(?1, ?2, ?3, ?4)");
    bool ok = replace.Prepared();
    if (ok) {
        replace.Bind(1, collection).Bind(2, id).Bind(3, stored.dump()).Bind(4, NowMilliseconds());
        ok = replace.Step() == SQLITE_DONE;
    }
    if (ok && _hook) _hook("write:begun");
    if (!ok || !Exec(_db, "COMMIT")) {
        std::string error = Failure("cannot write");
        Exec(_db, "ROLLBACK");
        return R::Failed(error);
    }
    return R::Done(true);
}

}  // namespace farm::platform
