// verodan-web-load: latency of verodan-web under load, on generated workspaces.
//   VERODAN_BENCH_DIR=/tmp/vbench build/bin/verodan-web-load
// Sheets: a workspace of 2,000 operations with 20 rows in each of the seven item lists;
// one client alone, then 50 clients at once, 200 sheet requests each, over kept-alive
// connections. Search: the operation list searched over 100,000 operations.
// Prints p50 and p99 of each and the number of failed requests.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <random>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// One kept-alive HTTP/1.1 connection, blocking.
class Client {
public:
    // No socket is opened until the first get.
    explicit Client(int port) : port_(port) {}
    ~Client() { closeSocket(); }

    // Status of GET target (0 when the connection failed); reconnects as needed.
    int get(const std::string &target)
    {
        // Two attempts, so a kept-alive connection the server has closed costs one reconnect
        // rather than a failed request.
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (fd_ < 0 && !connectSocket())
                return 0;
            // No Connection header is sent; HTTP/1.1 keeps the connection open by default.
            const std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
            // MSG_NOSIGNAL makes a send on a closed connection return an error instead of raising
            // SIGPIPE, which would end the process; a short send counts as a failure.
            if (::send(fd_, request.data(), request.size(), MSG_NOSIGNAL) != ssize_t(request.size())) {
                closeSocket();
                continue;
            }
            // 0 means the reply could not be read, and the socket is closed before the next
            // attempt.
            const int status = readReply();
            if (status > 0)
                return status;
            closeSocket();
        }
        return 0;
    }

private:
    bool connectSocket()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(uint16_t(port_));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // A failed socket call leaves fd_ at -1, and connect then fails here.
        if (::connect(fd_, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
            closeSocket();
            return false;
        }
        int one = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // Bytes left over from an earlier connection are dropped.
        buffer_.clear();
        return true;
    }
    void closeSocket()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }
    bool fill()
    {
        char chunk[65536];
        const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        // recv returns 0 when the peer closes, and a negative value on error; both end the reply.
        if (n <= 0)
            return false;
        buffer_.append(chunk, size_t(n));
        return true;
    }
    int readReply()
    {
        size_t end;
        while ((end = buffer_.find("\r\n\r\n")) == std::string::npos)
            if (!fill())
                return 0;
        const std::string head = buffer_.substr(0, end);
        // For "HTTP/1.1 200 OK", the text after the first space is "200 OK", and atoi reads 200.
        const int status = std::atoi(head.c_str() + head.find(' ') + 1);
        size_t length = 0;
        std::string lower = head;
        std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
        // The header is matched without regard to case; 15 is the length of "content-length:".
        // With no such header the body is taken as empty.
        if (const size_t at = lower.find("content-length:"); at != std::string::npos)
            length = std::strtoul(head.c_str() + at + 15, nullptr, 10);
        // With the head ending at offset 100 and a length of 500, the reply is complete once the
        // buffer holds 604 bytes.
        while (buffer_.size() < end + 4 + length)
            if (!fill())
                return 0;
        // Only this reply is removed; any bytes of a later reply stay in the buffer.
        buffer_.erase(0, end + 4 + length);
        return status;
    }

    int port_;
    int fd_ = -1;
    std::string buffer_;
};

// Nearest rank after sorting: with 500 values, p 0.99 gives index 0.99 × 499 + 0.5 = 494.51,
// truncated to 494, and p 0.5 gives index 250.
double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

// A folder that already has Verodan.mdb is reused; otherwise the generator runs with its output
// passed through, with no time limit on waiting for it.
bool ensureWorkspace(const QString &folder, const QStringList &generateArgs)
{
    if (QFileInfo::exists(folder + QStringLiteral("/Verodan.mdb")))
        return true;
    std::printf("generating %s ...\n", qPrintable(folder));
    std::fflush(stdout);
    QProcess db;
    db.setProcessChannelMode(QProcess::ForwardedChannels);
    db.start(QStringLiteral(VERODAN_DB_TOOL), QStringList{QStringLiteral("generate"), folder} + generateArgs);
    return db.waitForFinished(-1) && db.exitCode() == 0;
}

// The server listens on port 0, so the system picks the port. start reads standard output up to
// the first newline and takes the digits between ':' and '/', so a line with ":40123/" gives port
// 40123.
struct Server {
    QProcess process;
    int port = 0;
    bool start(const QString &folder)
    {
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start(QStringLiteral(VERODAN_WEB), {folder, QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                                                    QStringLiteral("--max-connections"), QStringLiteral("256")});
        QByteArray out;
        // If the process exits before printing a line, waitForReadyRead fails, no port is found,
        // and start returns false.
        while (!out.contains('\n') && process.waitForReadyRead(-1))
            out += process.readAllStandardOutput();
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral(":(\\d+)/")).match(QString::fromLocal8Bit(out));
        port = m.hasMatch() ? m.captured(1).toInt() : 0;
        return port > 0;
    }
    ~Server()
    {
        // Killing and waiting ensures one server has gone before the next one starts.
        process.kill();
        process.waitForFinished(-1);
    }
};

void report(const char *what, const std::vector<double> &ms, int errors)
{
    std::printf("%-46s n=%-6zu p50 %7.2f ms   p99 %7.2f ms   errors %d\n", what, ms.size(), percentile(ms, 0.5),
                percentile(ms, 0.99), errors);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The large workspace is the one the other benchmarks use; the sheets workspace sits beside it
    // under a suffixed name.
    const QString base = qEnvironmentVariable("VERODAN_BENCH_DIR", QStringLiteral("/tmp/vbench"));
    const QString sheets = base + QStringLiteral("-web-sheets");
    const QString large = base; // the main benchmarks' workspace, shared
    // 2,000 operations with 20 rows a tab, so the ids 1 to 2000 drawn below all name operations.
    if (!ensureWorkspace(sheets, {QStringLiteral("--operations"), QStringLiteral("2000"), QStringLiteral("--items-per-tab"),
                                  QStringLiteral("20"), QStringLiteral("--library-rows"), QStringLiteral("200")})
        || !ensureWorkspace(large, {QStringLiteral("--operations"), QStringLiteral("100000"), QStringLiteral("--items-per-tab"),
                                    QStringLiteral("4"), QStringLiteral("--library-rows"), QStringLiteral("2000")})) {
        std::fprintf(stderr, "cannot generate the workspaces\n");
        return 1;
    }
    int failures = 0;
    {
        Server server;
        if (!server.start(sheets)) {
            std::fprintf(stderr, "verodan-web did not start\n");
            return 1;
        }
        // A fixed seed requests the same operations in the same order on every run.
        std::mt19937 random(1);
        std::uniform_int_distribution<int> op(1, 2000);
        // One client alone: the time of one sheet page.
        {
            Client c(server.port);
            std::vector<double> ms;
            int errors = 0;
            // Twenty untimed requests warm up the server and the connection; their results are
            // ignored.
            for (int i = 0; i < 20; ++i)
                c.get("/op/" + std::to_string(op(random)));
            for (int i = 0; i < 500; ++i) {
                const auto t0 = Clock::now();
                // Any status other than 200 is an error, including 0 for a failed connection.
                errors += c.get("/op/" + std::to_string(op(random))) == 200 ? 0 : 1;
                ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            }
            report("sheet page (7 lists x 20 rows), 1 client", ms, errors);
            failures += errors;
        }
        // 50 clients at once, 200 sheets each.
        {
            // Each thread writes only its own vector, so no lock is needed; the error count is
            // shared and therefore atomic.
            std::vector<std::vector<double>> perClient(50);
            std::atomic<int> errors{0};
            std::vector<std::thread> threads;
            const auto t0 = Clock::now();
            for (int t = 0; t < 50; ++t)
                threads.emplace_back([&, t] {
                    Client c(server.port);
                    std::mt19937 r(unsigned(t) + 7);
                    std::uniform_int_distribution<int> id(1, 2000);
                    for (int i = 0; i < 200; ++i) {
                        const auto s = Clock::now();
                        if (c.get("/op/" + std::to_string(id(r))) != 200)
                            ++errors;
                        perClient[t].push_back(std::chrono::duration<double, std::milli>(Clock::now() - s).count());
                    }
                });
            for (auto &th : threads)
                th.join();
            // Wall time from before the threads start until the last one joins; requests per
            // second is the total requests over this time, so 10,000 requests in 4 s give 2,500.
            const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
            std::vector<double> all;
            for (const auto &v : perClient)
                all.insert(all.end(), v.begin(), v.end());
            report("sheet page, 50 clients x 200 requests", all, errors);
            std::printf("%-46s %.0f requests/s\n", "", double(all.size()) / seconds);
            failures += errors;
        }
    }
    {
        // The sheets server has been stopped at the end of the block above, so only this one runs.
        Server server;
        if (!server.start(large)) {
            std::fprintf(stderr, "verodan-web did not start\n");
            return 1;
        }
        Client c(server.port);
        std::vector<double> ms;
        int errors = 0;
        std::mt19937 random(2);
        std::uniform_int_distribution<int> part(100000, 399999);
        const char *fixed[] = {"/?q=MILL", "/?q=bracket", "/?q=zzz-none", "/?q=PN-2", "/?q=PN-2&page=100"};
        for (int i = 0; i < 60; ++i) {
            // After the five fixed queries, each query is the first 4 to 6 digits of a six-digit
            // number: with 123456, i = 5 keeps all six digits and i = 6 keeps "1234", giving
            // "/?q=PN-1234".
            const std::string target = i < 5 ? fixed[i] : "/?q=PN-" + std::to_string(part(random)).substr(0, 4 + i % 3);
            const auto t0 = Clock::now();
            errors += c.get(target) == 200 ? 0 : 1;
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        }
        report("operation list search, 100,000 operations", ms, errors);
        failures += errors;
    }
    // The exit status is 1 when any request failed in any of the three runs.
    return failures == 0 ? 0 : 1;
}
