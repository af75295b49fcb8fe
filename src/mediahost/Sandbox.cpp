#include "mediahost/Sandbox.h"

#include <cerrno>
#include <cstdint>

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <linux/landlock.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifdef SONVEL_HAVE_SECCOMP
#include <seccomp.h>
#endif

namespace mediahost {

namespace {

// Landlock's access rights by ABI version. The system's header may be older
// than the running kernel, so the later rights and the grown ruleset
// structure are spelled out here.
constexpr std::uint64_t kFsWriteFile = 1ULL << 1;
constexpr std::uint64_t kFsReadFile = 1ULL << 2;
constexpr std::uint64_t kFsReadDir = 1ULL << 3;
constexpr std::uint64_t kFsAbi1 = (1ULL << 13) - 1;     // execute .. make_sym
constexpr std::uint64_t kFsRefer = 1ULL << 13;          // ABI 2
constexpr std::uint64_t kFsTruncate = 1ULL << 14;       // ABI 3
constexpr std::uint64_t kFsIoctlDev = 1ULL << 15;       // ABI 5
constexpr std::uint64_t kNetBindTcp = 1ULL << 0;        // ABI 4
constexpr std::uint64_t kNetConnectTcp = 1ULL << 1;

struct RulesetAttr {
    std::uint64_t handledAccessFs;
    std::uint64_t handledAccessNet;
};

struct PathBeneathAttr {
    std::uint64_t allowedAccess;
    std::int32_t parentFd;
} __attribute__((packed));

int landlockAbi()
{
    const long abi = ::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    return abi > 0 ? int(abi) : 0;
}

bool allowBeneath(int ruleset, const char* path, std::uint64_t access)
{
    const int fd = ::open(path, O_PATH | O_CLOEXEC);
    if (fd < 0)
        return false;
    PathBeneathAttr rule{access, fd};
    const bool ok = ::syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0) == 0;
    ::close(fd);
    return ok;
}

int applyLandlock()
{
    const int abi = landlockAbi();
    if (abi == 0)
        return 0;
    std::uint64_t fs = kFsAbi1;
    if (abi >= 2)
        fs |= kFsRefer;
    if (abi >= 3)
        fs |= kFsTruncate;
    if (abi >= 5)
        fs |= kFsIoctlDev;
    RulesetAttr attr{fs, abi >= 4 ? kNetBindTcp | kNetConnectTcp : 0};
    // Before ABI 4 the kernel knows only the first field.
    const std::size_t size = abi >= 4 ? sizeof attr : sizeof attr.handledAccessFs;
    const int ruleset = int(::syscall(SYS_landlock_create_ruleset, &attr, size, 0));
    if (ruleset < 0)
        return 0;

    // Reading is allowed everywhere (media files, plugins, the soundfont, the
    // sound and X configuration); executing, creating and changing files
    // nowhere but on the sound devices and /dev/null. No file can be made,
    // not even shared memory in /dev/shm: the sound server's client then
    // uses memfd or plain messages. Handled network rights get no rule: TCP
    // is refused.
    const std::uint64_t read = kFsReadFile | kFsReadDir;
    const std::uint64_t device = kFsReadFile | kFsWriteFile | (fs & (kFsTruncate | kFsIoctlDev));
    bool ok = allowBeneath(ruleset, "/", read);
    if (ok) {
        allowBeneath(ruleset, "/dev/snd", device | kFsReadDir);
        allowBeneath(ruleset, "/dev/null", device);
        ok = ::syscall(SYS_landlock_restrict_self, ruleset, 0) == 0;
    }
    ::close(ruleset);
    return ok ? abi : 0;
}

bool applySeccomp()
{
#ifdef SONVEL_HAVE_SECCOMP
    scmp_filter_ctx ctx = seccomp_init(SCMP_ACT_ALLOW);
    if (!ctx)
        return false;
    // Every thread of the process, also those GStreamer has started already.
    seccomp_attr_set(ctx, SCMP_FLTATR_CTL_TSYNC, 1);
    const std::uint32_t refuse = SCMP_ACT_ERRNO(EACCES);
    bool ok = true;
    // Refused rather than fatal: a sink or library that probes for the network
    // gets an error it already handles.
    const scmp_arg_cmp notUnix{0, SCMP_CMP_NE, AF_UNIX, 0};   // first argument: the family
    ok = ok && seccomp_rule_add_array(ctx, refuse, SCMP_SYS(socket), 1, &notUnix) == 0;
    ok = ok && seccomp_rule_add_array(ctx, refuse, SCMP_SYS(socketpair), 1, &notUnix) == 0;
    // The host only connects out (sound server, X server); it never serves.
    for (int call : {SCMP_SYS(bind), SCMP_SYS(listen), SCMP_SYS(accept), SCMP_SYS(accept4)})
        ok = ok && seccomp_rule_add(ctx, refuse, call, 0) == 0;
    // io_uring can create and connect sockets past the filter above.
    for (int call : {SCMP_SYS(io_uring_setup), SCMP_SYS(io_uring_enter), SCMP_SYS(io_uring_register)})
        ok = ok && seccomp_rule_add(ctx, SCMP_ACT_ERRNO(ENOSYS), call, 0) == 0;
    ok = ok && seccomp_load(ctx) == 0;
    seccomp_release(ctx);
    return ok;
#else
    return false;
#endif
}

} // namespace

bool dropCapabilities()
{
    // The bounding set first: dropping from it takes CAP_SETPCAP, which goes
    // with the other sets. The kernel answers EINVAL past its last
    // capability; without CAP_SETPCAP (not root) each drop fails and the
    // set stays as it is, with nothing in the other sets to use it.
    for (int cap = 0; ::prctl(PR_CAPBSET_READ, cap, 0, 0, 0) >= 0; ++cap)
        ::prctl(PR_CAPBSET_DROP, cap, 0, 0, 0);
    ::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] = {};
    return ::syscall(SYS_capset, &header, none) == 0;
}

SandboxState enterSandbox()
{
    SandboxState state;
    // Both layers need it, and it keeps a set-uid helper from lifting them.
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return state;
    state.seccomp = applySeccomp();
    state.landlockAbi = applyLandlock();
    return state;
}

SandboxProbe probeSandbox(const std::string& path, int port)
{
    SandboxProbe probe;
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) {
        probe.networkErrno = errno;
        probe.networkStep = "socket";
    } else {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(std::uint16_t(port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
            probe.networkErrno = errno;
            probe.networkStep = "connect";
        }
        ::close(s);
    }
    const int f = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0600);
    if (f < 0)
        probe.fileErrno = errno;
    else
        ::close(f);
    return probe;
}

} // namespace mediahost
