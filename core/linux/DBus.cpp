/*
 * Calls methods on a D-Bus bus and turns the replies into JSON. A connection starts from an
 * address, which is checked cheaply before the library is loaded; call and callWith then each
 * build a request and hand it to send, which waits no longer than the deadline. The reply is
 * decoded by readAll and readValue, which call each other for nested containers. Both move one
 * read position through the message, so each value must be consumed completely, and each container
 * left, before the next is read. A failure at any step drops the whole reply and gives no partial
 * result.
 */
#include "linux/DBus.h"

#include <systemd/sd-bus.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <dlfcn.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

namespace kyr {

namespace {

// The part of sd-bus that the core uses, resolved from libsystemd at run time: the declarations
// come from its header, the functions from wherever the library lies on this system.
struct SdBus {
    decltype(&sd_bus_new) busNew;
    decltype(&sd_bus_set_address) setAddress;
    decltype(&sd_bus_set_bus_client) setBusClient;
    decltype(&sd_bus_start) start;
    decltype(&sd_bus_flush_close_unref) closeUnref;
    decltype(&sd_bus_message_new_method_call) newMethodCall;
    decltype(&sd_bus_message_set_auto_start) setAutoStart;
    decltype(&sd_bus_message_append) append;
    decltype(&sd_bus_message_appendv) appendv;
    decltype(&sd_bus_call) call;
    decltype(&sd_bus_message_unref) messageUnref;
    decltype(&sd_bus_error_free) errorFree;
    decltype(&sd_bus_message_peek_type) peekType;
    decltype(&sd_bus_message_enter_container) enterContainer;
    decltype(&sd_bus_message_exit_container) exitContainer;
    decltype(&sd_bus_message_read_basic) readBasic;
    decltype(&sd_bus_message_read_array) readArray;
    decltype(&sd_bus_message_skip) skip;
};

// F is deduced from the member passed in, so the untyped address from dlsym gets exactly the
// signature that the header declares.
template <class F> bool resolve(void* library, const char* name, F& f) {
    f = reinterpret_cast<F>(dlsym(library, name));
    return f != nullptr;
}

std::optional<SdBus> loadSdBus() {
    // Never closed: the functions stay in use until the process ends.
    void* library = dlopen("libsystemd.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library) return std::nullopt;
    SdBus s{};
    // One missing function makes the whole table unusable, so code that holds an SdBus may call
    // any member without a null check.
    const bool all = resolve(library, "sd_bus_new", s.busNew) &&
                     resolve(library, "sd_bus_set_address", s.setAddress) &&
                     resolve(library, "sd_bus_set_bus_client", s.setBusClient) &&
                     resolve(library, "sd_bus_start", s.start) &&
                     resolve(library, "sd_bus_flush_close_unref", s.closeUnref) &&
                     resolve(library, "sd_bus_message_new_method_call", s.newMethodCall) &&
                     resolve(library, "sd_bus_message_set_auto_start", s.setAutoStart) &&
                     resolve(library, "sd_bus_message_append", s.append) &&
                     resolve(library, "sd_bus_message_appendv", s.appendv) &&
                     resolve(library, "sd_bus_call", s.call) &&
                     resolve(library, "sd_bus_message_unref", s.messageUnref) &&
                     resolve(library, "sd_bus_error_free", s.errorFree) &&
                     resolve(library, "sd_bus_message_peek_type", s.peekType) &&
                     resolve(library, "sd_bus_message_enter_container", s.enterContainer) &&
                     resolve(library, "sd_bus_message_exit_container", s.exitContainer) &&
                     resolve(library, "sd_bus_message_read_basic", s.readBasic) &&
                     resolve(library, "sd_bus_message_read_array", s.readArray) &&
                     resolve(library, "sd_bus_message_skip", s.skip);
    if (!all) return std::nullopt;
    return s;
}

const SdBus* sdBus() {
    // Loaded once, at the first call, and a failure is remembered too: later calls return null
    // without trying again. The pointer handed out refers to this static, so callers may keep it.
    static const std::optional<SdBus> loaded = loadSdBus();
    return loaded ? &*loaded : nullptr;
}

// A message we hold a reference to.
struct Message {
    sd_bus_message* m = nullptr;
    // A message exists only if the library made it, so sdBus() is not null here. A copy of this
    // struct would release the same reference twice; keep it a local and pass only its pointer on.
    ~Message() {
        if (m) sdBus()->messageUnref(m);
    }
};

// The D-Bus value that starts here; false where the message does not read.
bool readValue(const SdBus& s, sd_bus_message* m, char type, const std::string& contents,
               Json& out);

// Every value up to the end of the container we are in.
bool readAll(const SdBus& s, sd_bus_message* m, Json& out) {
    for (;;) {
        char type = 0;
        const char* contents = nullptr;
        // Peeking does not move the read position; readValue has to do that. The result is 0 at
        // the end of the current container, or of the message at the outermost level.
        const int r = s.peekType(m, &type, &contents);
        if (r < 0) return false;
        if (r == 0) return true;
        Json value;
        if (!readValue(s, m, type, contents ? contents : "", value)) return false;
        out.push_back(std::move(value));
    }
}

// sd-bus writes through an untyped pointer, so T must have exactly the size that the D-Bus type
// calls for.
template <class T> bool readNumber(const SdBus& s, sd_bus_message* m, char type, Json& out) {
    T value{};
    if (s.readBasic(m, type, &value) < 0) return false;
    out = value;
    return true;
}

bool readValue(const SdBus& s, sd_bus_message* m, char type, const std::string& contents,
               Json& out) {
    switch (type) {
    case SD_BUS_TYPE_BYTE:
        return readNumber<uint8_t>(s, m, type, out);
    case SD_BUS_TYPE_INT16:
        return readNumber<int16_t>(s, m, type, out);
    case SD_BUS_TYPE_UINT16:
        return readNumber<uint16_t>(s, m, type, out);
    case SD_BUS_TYPE_INT32:
        return readNumber<int32_t>(s, m, type, out);
    case SD_BUS_TYPE_UINT32:
        return readNumber<uint32_t>(s, m, type, out);
    case SD_BUS_TYPE_INT64:
        return readNumber<int64_t>(s, m, type, out);
    case SD_BUS_TYPE_UINT64:
        return readNumber<uint64_t>(s, m, type, out);
    case SD_BUS_TYPE_DOUBLE:
        return readNumber<double>(s, m, type, out);
    case SD_BUS_TYPE_BOOLEAN: {
        // sd-bus stores a boolean as an int; a bool here would be too small for what it writes.
        int value = 0;
        if (s.readBasic(m, type, &value) < 0) return false;
        out = value != 0;
        return true;
    }
    case SD_BUS_TYPE_STRING:
    case SD_BUS_TYPE_OBJECT_PATH:
    case SD_BUS_TYPE_SIGNATURE: {
        const char* text = nullptr;
        if (s.readBasic(m, type, &text) < 0) return false;
        // The text belongs to the message, so it is copied into the JSON value before the message
        // is released.
        out = text ? text : "";
        return true;
    }
    case SD_BUS_TYPE_ARRAY: {
        if (contents == "y") {
            const void* bytes = nullptr;
            size_t size = 0;
            if (s.readArray(m, SD_BUS_TYPE_BYTE, &bytes, &size) < 0) return false;
            std::string text(static_cast<const char*>(bytes), size);
            // Strips every NUL at the end, not just one; a NUL between other bytes stays.
            while (!text.empty() && text.back() == '\0')
                text.pop_back();
            out = std::move(text);
            return true;
        }
        if (s.enterContainer(m, SD_BUS_TYPE_ARRAY, contents.c_str()) < 0) return false;
        const bool isDictionary = !contents.empty() && contents[0] == '{';
        out = isDictionary ? Json::object() : Json::array();
        if (isDictionary) {
            // The element signature without its braces: "{sv}" has 4 characters, so substr(1, 2)
            // gives "sv", the form in which a dictionary entry is entered.
            const std::string entry = contents.substr(1, contents.size() - 2);
            // Appended, not inserted: an ordered object's own insertion looks for the key from
            // its first member, which makes tens of thousands of udisks2 objects quadratic.
            // Keys seen are kept aside; a key that comes twice keeps its first value.
            auto& members = static_cast<Json::object_t::Container&>(out.get_ref<Json::object_t&>());
            std::unordered_set<std::string> seen;
            for (;;) {
                // Returns 0 when the array has no further entry, which ends the loop; an empty
                // dictionary thus comes out as an empty object.
                const int r = s.enterContainer(m, SD_BUS_TYPE_DICT_ENTRY, entry.c_str());
                if (r < 0) return false;
                if (r == 0) break;
                Json pair = Json::array();
                if (!readAll(s, m, pair) || pair.size() != 2) return false;
                // JSON keys must be texts, so a key of another type is written out as JSON: the
                // number 5 becomes "5".
                const std::string key =
                    pair[0].is_string() ? pair[0].get<std::string>() : pair[0].dump();
                // The value was already read above, so even a repeated key has moved the message
                // on to the end of its entry.
                if (seen.insert(key).second) members.emplace_back(key, std::move(pair[1]));
                if (s.exitContainer(m) < 0) return false;
            }
        } else if (!readAll(s, m, out)) {
            return false;
        }
        // Leaving the array puts the caller's readAll back at the value that follows it.
        return s.exitContainer(m) >= 0;
    }
    case SD_BUS_TYPE_STRUCT:
    case SD_BUS_TYPE_VARIANT: {
        if (s.enterContainer(m, type, contents.c_str()) < 0) return false;
        Json values = Json::array();
        if (!readAll(s, m, values) || s.exitContainer(m) < 0) return false;
        // A structure of 1 and 2 becomes [1,2], while a variant that holds 1 becomes plain 1,
        // without an array around it.
        if (type == SD_BUS_TYPE_STRUCT)
            out = std::move(values);
        else
            out = values.empty() ? Json() : std::move(values[0]);
        return true;
    }
    default: {
        const char signature[] = {type, '\0'};
        out = nullptr;
        // The value must be skipped although nothing is kept of it; otherwise readAll would peek
        // at the same one forever.
        return s.skip(m, signature) >= 0;
    }
    }
}

// True when the address is one plain Unix socket path with no socket there: the connection
// would fail, so neither the library nor the handshake is worth their cost. Any other form of
// address is left to sd-bus.
bool namesNoSocket(std::string_view address) {
    constexpr std::string_view PREFIX = "unix:path=";
    // A semicolon separates alternative addresses, and one missing socket says nothing about the
    // others.
    if (address.substr(0, PREFIX.size()) != PREFIX || address.find(';') != address.npos)
        return false;
    // Ends the path at the first comma, where further keys begin: in "unix:path=/run/a,guid=1" the
    // comma is at 16, and 16 - 10 leaves the 6 characters of "/run/a". Without a comma the length
    // is still huge, and substr cuts it to the rest.
    const std::string path(address.substr(PREFIX.size(), address.find(',') - PREFIX.size()));
    // Escaped bytes are sd-bus's to decode.
    if (path.empty() || path.find('%') != path.npos) return false;
    struct stat st = {};
    // Only these two errors prove that nothing is there. After any other, such as a folder we may
    // not search, the decision is left to the connection attempt.
    if (stat(path.c_str(), &st) != 0) return errno == ENOENT || errno == ENOTDIR;
    return !S_ISSOCK(st.st_mode);
}

} // namespace

std::string systemBusAddress() {
    // A variable that is set but empty counts as not set.
    if (const char* address = std::getenv("DBUS_SYSTEM_BUS_ADDRESS"); address && *address)
        return address;
    return "unix:path=/run/dbus/system_bus_socket";
}

std::string sessionBusAddress() {
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address)
        return address;
    // Where XDG_RUNTIME_DIR is not set (a run from cron), the user's runtime folder as systemd
    // makes it; a socket of the user's own only.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // A relative XDG_RUNTIME_DIR is ignored, since it would depend on the current folder.
    const std::string folder = runtime && runtime[0] == '/'
                                   ? std::string(runtime)
                                   : "/run/user/" + std::to_string(getuid());
    const std::string socket = folder + "/bus";
    struct stat st = {};
    // The empty address makes connect return null before it loads the library.
    if (stat(socket.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != getuid()) return {};
    return "unix:path=" + socket;
}

DBusClient::~DBusClient() {
    // The constructor is private and connect calls it only once the library is loaded, so sdBus()
    // is not null in any method of a live client.
    sdBus()->closeUnref(bus_);
}

std::unique_ptr<DBusClient> DBusClient::connect(const std::string& address) {
    if (address.empty() || namesNoSocket(address)) return nullptr;
    const SdBus* s = sdBus();
    if (!s) return nullptr;
    sd_bus* bus = nullptr;
    if (s->busNew(&bus) < 0) return nullptr;
    // The address and the client role must be set before the start. As a bus client, the
    // connection introduces itself to the bus daemon, which ordinary method calls over a bus need.
    if (s->setAddress(bus, address.c_str()) < 0 || s->setBusClient(bus, 1) < 0 ||
        s->start(bus) < 0) {
        s->closeUnref(bus);
        return nullptr;
    }
    // make_unique cannot reach the private constructor.
    return std::unique_ptr<DBusClient>(new DBusClient(bus));
}

namespace {

std::optional<Json> send(const SdBus& s, sd_bus* bus, sd_bus_message* request,
                         std::chrono::steady_clock::time_point deadline);

} // namespace

std::optional<Json> DBusClient::callWith(const Method& method, bool startService,
                                         std::chrono::steady_clock::time_point deadline,
                                         const char* types, ...) {
    const SdBus& s = *sdBus();
    Message request;
    if (s.newMethodCall(bus_, &request.m, method.destination, method.path.c_str(), method.interface,
                        method.member) < 0)
        return std::nullopt;
    if (s.setAutoStart(request.m, startService ? 1 : 0) < 0) return std::nullopt;
    va_list arguments;
    va_start(arguments, types);
    // The arguments are read purely by what `types` says, and the compiler cannot check them: a
    // wrong count or size is undefined behaviour. va_end comes before the test of r so that it
    // runs on failure too.
    const int r = s.appendv(request.m, types, arguments);
    va_end(arguments);
    if (r < 0) return std::nullopt;
    return send(s, bus_, request.m, deadline);
}

std::optional<Json> DBusClient::call(const Method& method, bool withOptions,
                                     std::chrono::steady_clock::time_point deadline) {
    const SdBus& s = *sdBus();
    Message request;
    if (s.newMethodCall(bus_, &request.m, method.destination, method.path.c_str(), method.interface,
                        method.member) < 0)
        return std::nullopt;
    // Starting a system service is not ours to do, and would cost more than the whole run.
    if (s.setAutoStart(request.m, 0) < 0) return std::nullopt;
    // The 0 is the number of dictionary entries that follow, so no further arguments are read.
    if (withOptions && s.append(request.m, "a{sv}", 0) < 0) return std::nullopt;
    return send(s, bus_, request.m, deadline);
}

namespace {

std::optional<Json> send(const SdBus& s, sd_bus* bus, sd_bus_message* request,
                         std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(
        deadline - std::chrono::steady_clock::now());
    // sd-bus takes a timeout of 0 as its own default, which is far longer, and a negative one
    // would turn into a huge unsigned number. Less than one microsecond left also rounds down to 0
    // and ends here.
    if (left.count() <= 0) return std::nullopt;
    Message reply;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    const int r = s.call(bus, request, static_cast<uint64_t>(left.count()), &error, &reply.m);
    // Freed on both paths, as an error reply fills it with allocated texts; on success it is still
    // empty and this does nothing.
    s.errorFree(&error);
    if (r < 0) return std::nullopt;
    // A reply without values gives an empty array, which callers can tell from the nullopt of a
    // failed call.
    Json values = Json::array();
    if (!readAll(s, reply.m, values)) return std::nullopt;
    return values;
}

} // namespace

} // namespace kyr
