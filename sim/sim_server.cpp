#include "sim/sim_server.h"

#include <httplib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>
#include <stdexcept>
#include <thread>

#include "sim/accounts.h"
#include "sim/bot_api.h"
#include "sim/connection.h"
#include "sim/control.h"
#include "sim/services.h"
#include "sim/wire.h"

namespace kamora::sim {

namespace {

constexpr std::array<const char*, kServiceCount> kServiceNames = {
    "Game0", "Game1",      "Publisher",  "Probe",     "VkSite", "VkLogin",
    "VkApi", "MoiMirSite", "MoiMirAuth", "MoiMirApi", "BotApi"};

// Pseudo-headers the HTTP library adds to every request.
bool IsLibraryHeader(const std::string& name) {
    return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" ||
           name == "LOCAL_PORT";
}

bool EqualsNoCase(const std::string& a, const std::string& b) {
    // The size test comes first because std::equal reads as many characters of b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // tolower is undefined for negative values other than EOF, and a plain char above
               // 127 may be negative, hence the casts.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Writes the reply through a sized content provider. With a known length the
// HTTP library leaves the body alone; with a plain body it would compress it
// by itself whenever the client accepts gzip, and tests must choose the
// encoding. `declaredLength` above the body size makes a truncated reply.
void WriteReply(httplib::Response& res, const Reply& reply, std::size_t declaredLength) {
    res.status = reply.status;
    for (const auto& [name, value] : reply.headers) {
        res.set_header(name, value);
    }
    // An empty body has no bytes for a provider to deliver, so it goes out as plain content.
    if (declaredLength == 0) {
        res.set_content(std::string(), reply.contentType);
        return;
    }
    // The library calls the provider after the handler has returned, when the reply is gone; the
    // shared copy keeps the bytes alive until then.
    auto body = std::make_shared<std::string>(reply.body);
    res.set_content_provider(
        declaredLength, reply.contentType,
        [body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            // For a 300-byte body declared as 400, the first call sends 300 bytes and the next
            // one, at offset 300, ends here.
            if (offset >= body->size()) {
                return false;  // promised more than there is: cut the connection
            }
            return sink.write(body->data() + offset, std::min(length, body->size() - offset));
        });
}

// Ends a request without a complete reply. Closed before the status line, Qt
// would re-send the request by itself (once, for GET always and for POST on a
// used channel), so one fault would not reach the program as one failure: the
// reply is cut after headers that promise a body. HEAD has no body to
// promise, so there the connection is cut outright.
void CutReply(const httplib::Request& req, httplib::Response& res) {
    if (req.method == "HEAD") {
        DropConnection(req.local_port, req.remote_port);
    } else {
        // The body is empty, so the provider fails on its first call, once the headers are out.
        // The length just has to be above zero, or WriteReply would send a complete empty reply.
        WriteReply(res, Reply{200, "text/html", std::string(), {}}, 1024);
    }
}

constexpr const char* kWebPage = "<html><body>Service temporarily unavailable</body></html>";

std::string GarbageBytes() {
    // Each worker thread has its own generator, so no lock is needed. It is seeded from the
    // system, so these bytes differ between runs even when the random faults use a fixed seed.
    static thread_local std::mt19937 rng{std::random_device{}()};
    std::string bytes(512, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(rng() & 0xFF);
    }
    return bytes;
}

bool IsSocialService(Service service) {
    switch (service) {
        case Service::VkSite:
        case Service::VkLogin:
        case Service::VkApi:
        case Service::MoiMirSite:
        case Service::MoiMirAuth:
        case Service::MoiMirApi:
            return true;
        case Service::Game0:
        case Service::Game1:
        case Service::Publisher:
        case Service::Probe:
        case Service::BotApi:
            return false;
    }
    return false;
}

}  // namespace

const char* ServiceName(Service service) {
    // at() throws std::out_of_range for a value outside the enum.
    return kServiceNames.at(static_cast<std::size_t>(service));
}

// Case is ignored: "vkapi" matches index 6 and gives Service::VkApi.
std::optional<Service> ServiceFromName(const std::string& name) {
    for (std::size_t i = 0; i < kServiceNames.size(); ++i) {
        if (EqualsNoCase(name, kServiceNames[i])) {
            return static_cast<Service>(i);
        }
    }
    return std::nullopt;
}

// A missing header and an empty one both give an empty string.
std::string RecordedRequest::Header(const std::string& name) const {
    for (const auto& [n, v] : headers) {
        if (EqualsNoCase(n, name)) {
            return v;
        }
    }
    return {};
}

std::string RecordedRequest::Field(const std::string& name) const {
    return FieldValue(fields, name);
}

// Read from the form body, not from the query. TakeFault compares it for every service, so a match
// on a method name is not limited to the game servers.
std::string RecordedRequest::GameMethod() const {
    return Field("method");
}

struct SimServer::Impl {
    explicit Impl(SimOptions opts)
        : options(std::move(opts)),
          accounts(options.accounts.empty() ? DefaultAccounts(options.secrets) : options.accounts,
                   options.secrets),
          world(WorldWithRegen(options)),
          context(options, accounts, world, [this](Service s) { return BaseUrl(s); }),
          botApi(BotApiOptionsOf(options)) {}

    static BotApiOptions BotApiOptionsOf(const SimOptions& o) {
        BotApiOptions b;
        if (!o.botToken.empty()) {
            b.token = o.botToken;
        }
        return b;
    }

    // The top-level regeneration setting wins over the one inside the world options; the caller's
    // options stay unchanged.
    static WorldOptions WorldWithRegen(const SimOptions& o) {
        WorldOptions w = o.world;
        w.energyRegenSeconds = o.energyRegenSeconds;
        return w;
    }

    bool OverTls(Service s) const { return options.tls && IsSocialService(s); }

    std::string BaseUrl(Service s) const {
        return (OverTls(s) ? "https://127.0.0.1:" : "http://127.0.0.1:") +
               std::to_string(ports[static_cast<std::size_t>(s)].load());
    }

    std::int64_t ElapsedMs() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now() - started)
            .count();
    }

    void Serve(SimServer& owner, Service service, const httplib::Request& req,
               httplib::Response& res);
    RecordedRequest MakeRecord(Service service, const httplib::Request& req) const;
    std::uint64_t Record(RecordedRequest record);
    void SetStatus(std::uint64_t seq, int status);
    std::optional<Fault> TakeFault(Service service, const RecordedRequest& record);
    std::optional<Fault> DrawRandomFault(Service service);  // with faultMutex held
    int Respond(Service service, const RecordedRequest& record, const std::optional<Fault>& fault,
                const httplib::Request& req, httplib::Response& res);
    Reply Dispatch(Service service, const RecordedRequest& record);
    // Waits up to ms; false when the sim stops first.
    bool WaitUnlessStopping(int ms);

    SimOptions options;
    AccountBook accounts;
    World world;
    ServiceContext context;
    BotApiWorld botApi;
    // Set at construction and not touched by Start, so recorded times keep rising across a stop
    // and a restart.
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();

    std::array<std::unique_ptr<httplib::Server>, kServiceCount> servers;
    std::array<std::thread, kServiceCount> threads;
    // Atomic because workers build URLs from the ports while Start may still be storing others.
    std::array<std::atomic<int>, kServiceCount> ports{};
    // Has no lock: Start and Stop must not be called at the same time.
    bool running = false;

    // Guards the two parallel vectors and the counter. Entry i of recordSeqs is the number of
    // records[i], so both must be appended to and cleared together.
    mutable std::mutex recordMutex;
    std::vector<RecordedRequest> records;
    std::vector<std::uint64_t> recordSeqs;
    std::uint64_t nextSeq = 1;

    // Guards the injected faults, the random settings and their generator, so that choosing a
    // fault and using up its count is one step.
    std::mutex faultMutex;
    std::vector<Fault> faults;
    RandomFaults randomFaults;
    std::mt19937 faultRandom;

    std::mutex stopMutex;
    std::condition_variable stopCv;
    bool stopping = false;
};

RecordedRequest SimServer::Impl::MakeRecord(Service service, const httplib::Request& req) const {
    RecordedRequest r;
    r.realMs = ElapsedMs();
    r.service = service;
    r.verb = req.method;
    const std::string& target = req.target.empty() ? req.path : req.target;
    const std::size_t q = target.find('?');
    r.path = target.substr(0, q);
    r.query = q == std::string::npos ? std::string() : target.substr(q + 1);
    for (const auto& [name, value] : req.headers) {
        if (!IsLibraryHeader(name)) {
            r.headers.emplace_back(name, value);
        }
    }
    r.body = req.body;
    r.fields = ParseForm(req.body);
    r.remotePort = req.remote_port;
    return r;
}

std::uint64_t SimServer::Impl::Record(RecordedRequest record) {
    std::lock_guard lock(recordMutex);
    // Numbers are not reused, even after ClearRequests, so a late status cannot land on a newer
    // request's record.
    const std::uint64_t seq = nextSeq++;
    records.push_back(std::move(record));
    recordSeqs.push_back(seq);
    return seq;
}

void SimServer::Impl::SetStatus(std::uint64_t seq, int status) {
    std::lock_guard lock(recordMutex);
    // Searches from the end, where a request just recorded is found soonest. If the records were
    // cleared while it was being answered, nothing matches and the status is dropped.
    for (std::size_t i = recordSeqs.size(); i-- > 0;) {
        if (recordSeqs[i] == seq) {
            records[i].status = status;
            return;
        }
    }
}

// The oldest matching fault wins, and one request uses up at most one. Random faults are drawn
// only when no injected fault matches.
std::optional<Fault> SimServer::Impl::TakeFault(Service service, const RecordedRequest& record) {
    std::lock_guard lock(faultMutex);
    for (auto it = faults.begin(); it != faults.end(); ++it) {
        if (it->service != service) {
            continue;
        }
        // The text may name either the game method or the path; an empty one accepts every request
        // of the service.
        if (!it->match.empty() && it->match != record.GameMethod() && it->match != record.path) {
            continue;
        }
        // Copied first, since the entry may be erased below. With count 2 the first request leaves
        // 1 and the second removes the entry; -1 is never counted down and stays until
        // ClearFaults.
        Fault taken = *it;
        if (it->count > 0 && --it->count == 0) {
            faults.erase(it);
        }
        return taken;
    }
    return DrawRandomFault(service);
}

std::optional<Fault> SimServer::Impl::DrawRandomFault(Service service) {
    const RandomFaults& r = randomFaults;
    // The draw lies in [0, 1), so rate 1 faults every request, and rate 0.25 faults a draw of 0.2
    // but not one of 0.3. Rate 0 or an empty kind list returns before the generator advances; the
    // empty list would also make the index range below invalid.
    if (r.rate <= 0 || r.kinds.empty() ||
        std::uniform_real_distribution<double>(0, 1)(faultRandom) >= r.rate) {
        return std::nullopt;
    }
    Fault fault;
    fault.service = service;
    fault.kind =
        r.kinds[std::uniform_int_distribution<std::size_t>(0, r.kinds.size() - 1)(faultRandom)];
    fault.status = r.status;
    // Carries hangMs for whatever kind was drawn, so a Delay placed in the kinds list waits that
    // long too.
    fault.delayMs = r.hangMs;
    return fault;
}

bool SimServer::Impl::WaitUnlessStopping(int ms) {
    std::unique_lock lock(stopMutex);
    // wait_for returns the predicate's value: true means the sim is stopping, hence the negation.
    // A negative time counts as zero, and a stop already under way returns at once.
    return !stopCv.wait_for(lock, std::chrono::milliseconds(std::max(0, ms)),
                            [this] { return stopping; });
}

Reply SimServer::Impl::Dispatch(Service service, const RecordedRequest& record) {
    switch (service) {
        case Service::Game0:
            return HandleGame(context, 0, record);
        case Service::Game1:
            return HandleGame(context, 1, record);
        case Service::Publisher:
            return HandlePublisher(context, record);
        case Service::Probe:
            return HandleProbe(record);
        case Service::VkSite:
            return HandleVkSite(context, record);
        case Service::VkLogin:
            return HandleVkLogin(context, record);
        case Service::VkApi:
            return HandleVkApi(context, record);
        case Service::MoiMirSite:
            return HandleMoiMirSite(context, record);
        case Service::MoiMirAuth:
            return HandleMoiMirAuth(context, record);
        case Service::MoiMirApi:
            return HandleMoiMirApi(context, record);
        case Service::BotApi:
            return botApi.Handle(record, record.realMs);
    }
    return NotFound();
}

int SimServer::Impl::Respond(Service service, const RecordedRequest& record,
                             const std::optional<Fault>& fault, const httplib::Request& req,
                             httplib::Response& res) {
    if (!fault) {
        const Reply reply = Dispatch(service, record);
        WriteReply(res, reply, reply.body.size());
        return reply.status;
    }
    switch (fault->kind) {
        case FaultKind::ErrorStatus: {
            const Reply reply{
                fault->status,
                "text/html",
                "<html><body><h1>" + std::to_string(fault->status) + "</h1></body></html>",
                {}};
            WriteReply(res, reply, reply.body.size());
            return reply.status;
        }
        case FaultKind::Drop:
            CutReply(req, res);
            return 0;
        case FaultKind::Hang:
            WaitUnlessStopping(fault->delayMs > 0 ? fault->delayMs : 120000);
            CutReply(req, res);
            return 0;
        case FaultKind::Delay:
            if (!WaitUnlessStopping(fault->delayMs)) {
                CutReply(req, res);
                return 0;
            }
            break;
        case FaultKind::Garbage: {
            const Reply reply{200, "text/html", GarbageBytes(), {}};
            WriteReply(res, reply, reply.body.size());
            return 200;
        }
        case FaultKind::WebPage: {
            const Reply reply{200, "text/html", kWebPage, {}};
            WriteReply(res, reply, reply.body.size());
            return 200;
        }
        case FaultKind::Truncated: {
            const Reply reply = Dispatch(service, record);
            WriteReply(res, reply, reply.body.size() + 100);
            return reply.status;
        }
        case FaultKind::Gzip:
        case FaultKind::Deflate:
        case FaultKind::RawDeflate: {
            Reply reply = Dispatch(service, record);
            const Compression kind = fault->kind == FaultKind::Gzip      ? Compression::Gzip
                                     : fault->kind == FaultKind::Deflate ? Compression::Zlib
                                                                         : Compression::RawDeflate;
            reply.body = Compress(reply.body, kind);
            reply.headers.emplace_back("Content-Encoding",
                                       kind == Compression::Gzip ? "gzip" : "deflate");
            WriteReply(res, reply, reply.body.size());
            return reply.status;
        }
        case FaultKind::BrokenGzip: {
            Reply reply = Dispatch(service, record);
            const std::string whole = Compress(reply.body, Compression::Gzip);
            // The length header matches what is sent: the transfer is whole,
            // only the stream inside it ends early.
            reply.body = whole.substr(0, whole.size() / 2);
            reply.headers.emplace_back("Content-Encoding", "gzip");
            WriteReply(res, reply, reply.body.size());
            return reply.status;
        }
    }
    const Reply reply = Dispatch(service, record);
    WriteReply(res, reply, reply.body.size());
    return reply.status;
}

void SimServer::Impl::Serve(SimServer& owner, Service service, const httplib::Request& req,
                            httplib::Response& res) {
    RecordedRequest record = MakeRecord(service, req);
    // Control requests are handled before faults and recording, so they use up no fault count and
    // do not appear in Requests().
    if (service == Service::Probe && IsControlPath(record.path)) {
        const Reply reply = HandleControl(owner, record);
        WriteReply(res, reply, reply.body.size());
        return;
    }
    const std::optional<Fault> fault = TakeFault(service, record);
    if (fault) {
        // Must be set before Record, which stores a copy.
        record.fault = fault->kind;
    }
    // Stored before answering, so a test can see a request that is still hanging; its status reads
    // 0 until Respond returns.
    const std::uint64_t seq = Record(record);
    SetStatus(seq, Respond(service, record, fault, req, res));
}

SimServer::SimServer(SimOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}

// Destroying a std::thread that is still joinable ends the program, so the threads are joined
// first.
SimServer::~SimServer() {
    Stop();
}

void SimServer::Start() {
    if (impl_->running) {
        return;
    }
    IgnoreBrokenPipes();
    {
        std::lock_guard lock(impl_->stopMutex);
        impl_->stopping = false;
    }
    impl_->botApi.Start();
    for (int i = 0; i < kServiceCount; ++i) {
        const auto service = static_cast<Service>(i);
        auto server = impl_->OverTls(service)
                          ? NewTlsServer(impl_->options.tls->certificate, impl_->options.tls->key)
                          : NewServer();
        // One request per connection. Qt re-sends a request by itself when a
        // kept-alive connection closes before the reply, which would swallow
        // dropped-connection faults; and idle kept-alive connections would
        // hold the server's worker threads.
        server->set_keep_alive_max_count(1);
        // Requests are short; only Delay and Hang faults hold a worker, and
        // on the Bot API every bot's waiting getUpdates.
        const std::size_t workers = service == Service::BotApi ? 32 : 4;
        server->new_task_queue = [workers] { return new httplib::ThreadPool(workers); };
        auto handler = [this, service](const httplib::Request& req, httplib::Response& res) {
            impl_->Serve(*this, service, req, res);
        };
        server->Get(".*", handler);
        server->Post(".*", handler);
        const int port = server->bind_to_any_port("127.0.0.1");
        if (port <= 0) {
            throw std::runtime_error(std::string("kamora-sim: cannot bind ") +
                                     ServiceName(service));
        }
        impl_->ports[i] = port;
        impl_->threads[i] = std::thread([s = server.get()] { s->listen_after_bind(); });
        impl_->servers[i] = std::move(server);
    }
    for (const auto& server : impl_->servers) {
        while (!server->is_running()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    impl_->running = true;
}

void SimServer::Stop() {
    if (!impl_->running) {
        return;
    }
    {
        std::lock_guard lock(impl_->stopMutex);
        impl_->stopping = true;
    }
    impl_->stopCv.notify_all();
    impl_->botApi.Stop();
    for (int i = 0; i < kServiceCount; ++i) {
        impl_->servers[i]->stop();
    }
    // Idle keep-alive connections would hold the worker threads for seconds.
    for (int i = 0; i < kServiceCount; ++i) {
        DropServerConnections(impl_->ports[i]);
    }
    for (int i = 0; i < kServiceCount; ++i) {
        impl_->threads[i].join();
        impl_->servers[i].reset();
    }
    impl_->running = false;
}

int SimServer::Port(Service service) const {
    return impl_->ports.at(static_cast<std::size_t>(service));
}

std::string SimServer::BaseUrl(Service service) const {
    return impl_->BaseUrl(service);
}

std::string SimServer::KamoraIni() const {
    const Secrets& s = impl_->options.secrets;
    std::string ini = "; kamora.ini written by kamora-sim: every outside service on loopback\n";
    ini += "[Services]\n";
    ini += "Domen0=" + BaseUrl(Service::Game0) + "\n";
    ini += "Domen1=" + BaseUrl(Service::Game1) + "\n";
    ini += "VkHost=" + BaseUrl(Service::VkSite) + "\n";
    ini += "VkLoginHost=" + BaseUrl(Service::VkLogin) + "\n";
    ini += "MoiMirHost=" + BaseUrl(Service::MoiMirSite) + "\n";
    ini += "MoiMirAuthHost=" + BaseUrl(Service::MoiMirAuth) + "\n";
    ini += "VkApiUrl=" + BaseUrl(Service::VkApi) + "/api.php\n";
    ini += "MoiMirApiUrl=" + BaseUrl(Service::MoiMirApi) + "/platform/api\n";
    ini += "ProbeUrl=" + BaseUrl(Service::Probe) + "/\n";
    ini += "ServiceBaseUrl=" + BaseUrl(Service::Publisher) + "/\n";
    ini += "Brand=" + impl_->options.brand + "\n";
    ini += "BotApiUrl=" + BaseUrl(Service::BotApi) + "\n";
    if (impl_->options.tls) {
        ini += "CaFile=" + impl_->options.tls->authority + "\n";
    }
    ini += "[Secrets]\n";
    ini += "SocialSecret0=" + s.socialSecret0 + "\n";
    ini += "SocialSecret1=" + s.socialSecret1 + "\n";
    ini += "GameSecretA=" + s.gameSecretA + "\n";
    ini += "GameSecretB=" + s.gameSecretB + "\n";
    return ini;
}

// Returns a copy, so the caller can walk it while the servers go on recording.
std::vector<RecordedRequest> SimServer::Requests() const {
    std::lock_guard lock(impl_->recordMutex);
    return impl_->records;
}

std::vector<RecordedRequest> SimServer::Requests(Service service) const {
    std::lock_guard lock(impl_->recordMutex);
    std::vector<RecordedRequest> out;
    for (const RecordedRequest& r : impl_->records) {
        if (r.service == service) {
            out.push_back(r);
        }
    }
    return out;
}

void SimServer::ClearRequests() {
    std::lock_guard lock(impl_->recordMutex);
    impl_->records.clear();
    impl_->recordSeqs.clear();
}

void SimServer::InjectFault(const Fault& fault) {
    // TakeFault counts down only positive values, so a stored 0 would never run out and would act
    // like -1.
    if (fault.count == 0) {
        return;
    }
    std::lock_guard lock(impl_->faultMutex);
    impl_->faults.push_back(fault);
}

// Removes injected faults only; random ones go on until SetRandomFaults sets rate 0.
void SimServer::ClearFaults() {
    std::lock_guard lock(impl_->faultMutex);
    impl_->faults.clear();
}

void SimServer::SetRandomFaults(const RandomFaults& faults) {
    std::lock_guard lock(impl_->faultMutex);
    impl_->randomFaults = faults;
    // Reseeding restarts the sequence: the same seed and settings give the same draws, though
    // which request gets which draw depends on arrival order.
    impl_->faultRandom.seed(faults.seed);
}

World& SimServer::TheWorld() {
    return impl_->world;
}

const SimOptions& SimServer::Options() const {
    return impl_->options;
}

const std::vector<Account>& SimServer::Accounts() const {
    return impl_->accounts.All();
}

std::vector<Account> SimServer::AccountsNow() const {
    return impl_->accounts.Snapshot();
}

// Throws when the caller's own account list has none for this portal.
const Account& SimServer::DemoAccount(int portal) const {
    for (const Account& a : impl_->accounts.All()) {
        if (a.portal == portal) {
            return a;
        }
    }
    throw std::out_of_range("kamora-sim: no account of portal " + std::to_string(portal));
}

void SimServer::SetNotice(const std::string& notice) {
    impl_->context.SetNotice(notice);
}

void SimServer::SetCurrentVersion(const std::string& version) {
    impl_->context.SetCurrentVersion(version);
}

// Kept in the service context, apart from the injected faults, so ClearFaults does not cancel it.
void SimServer::FailNext(ListRequest request, ListFailure failure, int count) {
    impl_->context.SetFailures(request, failure, count);
}

bool SimServer::AddFriend(const std::string& viewerId, const std::string& friendId) {
    return impl_->accounts.AddFriend(viewerId, friendId);
}

void SimServer::SetMoiMirSessionLifetime(int seconds) {
    impl_->accounts.SetSessionLifetimeSeconds(seconds);
}

BotApiWorld& SimServer::BotApi() {
    return impl_->botApi;
}

}  // namespace kamora::sim
