// Unit: PluginLoader and the plug-in host core, with a real plug-in library
// (echo_test_plugin) beside broken ones in a throw-away folder.
#include "plugins/plugin_loader.h"

#include "orvato_method_codec.h"
#include "orvato_plugin_host_core.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

using namespace orvato;
using namespace orvato::codec;
using plugin_host::Bytes;

namespace {

// Warnings and infos of the loader, as written to the log.
QStringList *capturedLog = nullptr;
// Qt takes a plain function here, so the lines travel through the global pointer; null means that
// no capture is running.
void captureMessage(QtMsgType, const QMessageLogContext &, const QString &message) {
    if (capturedLog) *capturedLog << message;
}

// Takes over Qt's message output for its own lifetime. Captures can't be nested, as they share the
// one pointer and the inner destructor clears it.
class LogCapture {
public:
    LogCapture() {
        capturedLog = &lines;
        previous_ = qInstallMessageHandler(captureMessage);
    }
    ~LogCapture() {
        qInstallMessageHandler(previous_);
        capturedLog = nullptr;
    }
    QStringList lines;

private:
    QtMessageHandler previous_;
};

// Runs `action` with standard error going to a file; returns what was written.
template <typename F> std::string captureStandardError(F action) {
    // Text still buffered belongs to the old target and must be out before the descriptor changes;
    // the flush after the action does the same the other way round.
    std::fflush(stderr);
    std::FILE *file = std::tmpfile();
    int saved = dup(2);
    // Switching descriptor 2 itself, and not just this program's stream, also catches what a
    // plug-in library writes. saved keeps the old target, which is put back only if the action
    // returns normally.
    dup2(fileno(file), 2);
    action();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    // The descriptors share one file offset, which stands at the end after the writing.
    std::rewind(file);
    std::string text;
    char buffer[256];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
    std::fclose(file);
    return text;
}

// Each test gets its own folder with a working plug-in in it. As a member, the folder outlives the
// loaders that the tests create locally.
class PluginFolder : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        copy(QStringLiteral(ORVATO_ECHO_PLUGIN), QStringLiteral("libecho_test_plugin.so"));
    }

    void copy(const QString &from, const QString &name) { ASSERT_TRUE(QFile::copy(from, folder.filePath(name))) << name.toStdString(); }
    void write(const QString &name, const QByteArray &bytes) {
        QFile f(folder.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // nullopt means that no answer had come when the handler returned, or that the answer was no
    // envelope. An empty answer is not nullopt but decodes to ReplyKind::Empty.
    static std::optional<MethodReply> call(PluginLoader &loader, const std::string &method, const EncodableValue &argument = {}) {
        auto reply = loader.host().sendNow("echo_test", StandardMethodCodec::EncodeMethodCall({method, argument}));
        if (!reply) return std::nullopt;
        return StandardMethodCodec::DecodeEnvelope(*reply);
    }

    QTemporaryDir folder;
};

TEST_F(PluginFolder, LoadsTheGoodPlugInAndSkipsEveryBrokenOneWithALogLine) {
    copy(QStringLiteral(ORVATO_NO_ENTRY_PLUGIN), QStringLiteral("libno_entry_plugin.so"));
    write(QStringLiteral("libjunk_plugin.so"), "not a library\n");
    copy(QStringLiteral(ORVATO_ECHO_PLUGIN), QStringLiteral("libEcho_plugin.so"));
    copy(QStringLiteral(ORVATO_ECHO_PLUGIN), QStringLiteral("libecho_test.so")); // not named like a plug-in
    write(QStringLiteral("notes.txt"), "read me\n");

    LogCapture log;
    PluginLoader loader;
    // loadFrom returns the names of what it loaded: here the file name without "lib" and
    // "_plugin.so".
    EXPECT_EQ(loader.loadFrom(folder.path()), QStringList{QStringLiteral("echo_test")});

    struct Expected {
        const char *file;
        const char *reason; // empty: loaded
    } expected[] = {
        {"libno_entry_plugin.so", "no export NoEntryPluginRegisterWithRegistrar"},
        {"libjunk_plugin.so", "libjunk_plugin.so"}, // the loader's own message names the file
        {"libEcho_plugin.so", "the name is not lower-case words joined by '_'"},
    };
    for (const auto &e : expected) {
        const QString prefix = QStringLiteral("Plug-in %1 skipped: ").arg(QLatin1String(e.file));
        auto line = std::find_if(log.lines.begin(), log.lines.end(), [&](const QString &l) { return l.startsWith(prefix); });
        ASSERT_NE(line, log.lines.end()) << e.file << " in " << log.lines.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(line->mid(prefix.size()).contains(QLatin1String(e.reason))) << line->toStdString();
    }
    EXPECT_TRUE(log.lines.contains(QStringLiteral("Plug-in libecho_test_plugin.so loaded")));
    EXPECT_EQ(log.lines.size(), 4) << log.lines.join(QLatin1Char('\n')).toStdString(); // nothing about the other files
    EXPECT_EQ(loader.host().registrarCount(), 1u);
}

TEST_F(PluginFolder, AnEmptyOrMissingFolderLoadsNothing) {
    QTemporaryDir empty;
    PluginLoader loader;
    EXPECT_TRUE(loader.loadFrom(empty.path()).isEmpty());
    EXPECT_TRUE(loader.loadFrom(folder.filePath(QStringLiteral("missing"))).isEmpty());
    EXPECT_EQ(loader.host().registrarCount(), 0u);
}

TEST_F(PluginFolder, APlugInFoundInASecondFolderUnderALoadedNameIsSkipped) {
    QTemporaryDir installed;
    ASSERT_TRUE(QFile::copy(QStringLiteral(ORVATO_ECHO_PLUGIN), installed.filePath(QStringLiteral("libecho_test_plugin.so"))));
    LogCapture log;
    PluginLoader loader;
    EXPECT_EQ(loader.loadFrom(folder.path()), QStringList{QStringLiteral("echo_test")});
    // The second file is the same library at another path, so the name decides and not the path,
    // and the folder loaded first wins. The result lists just what this call added, hence nothing.
    EXPECT_TRUE(loader.loadFrom(installed.path()).isEmpty());
    EXPECT_TRUE(log.lines.contains(QStringLiteral("Plug-in libecho_test_plugin.so skipped: a plug-in of that name is loaded already")))
        << log.lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(loader.host().registrarCount(), 1u);
}

TEST(PluginFolders, BesideTheExecutableFirstThenTheInstalledFolderBelowTheSamePrefix) {
    const QStringList folders = PluginLoader::defaultFolders(QStringLiteral("/opt/orvato/bin/"));
    ASSERT_EQ(folders.size(), 2) << folders.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(folders[0], QStringLiteral("/opt/orvato/bin"));
    // Only the two ends of this path are checked, because the library directory between them may
    // be lib, lib64 or one with an architecture's folder below it.
    EXPECT_TRUE(folders[1].startsWith(QLatin1String("/opt/orvato/lib"))) << folders[1].toStdString();
    EXPECT_TRUE(folders[1].endsWith(QLatin1String("/orvato/plugins"))) << folders[1].toStdString();
}

TEST_F(PluginFolder, CallsReachThePlugInThroughTheCodec) {
    PluginLoader loader;
    ASSERT_EQ(loader.loadFrom(folder.path()).size(), 1);

    // One argument with a double, raw bytes and a nested list; 1 << 40 doesn't fit in 32 bits, so
    // it has to arrive as an int64.
    const EncodableValue argument(EncodableMap{{EncodableValue("volts"), EncodableValue(231.5)},
                                               {EncodableValue("raw"), EncodableValue(ByteList{1, 2, 3})},
                                               {EncodableValue("ids"), EncodableValue(EncodableList{EncodableValue(int64_t{1} << 40)})}});
    auto echoed = call(loader, "echo", argument);
    ASSERT_TRUE(echoed.has_value());
    EXPECT_EQ(echoed->kind, ReplyKind::Success);
    EXPECT_EQ(echoed->result, argument);

    auto failed = call(loader, "fail", EncodableValue(int32_t{7}));
    ASSERT_TRUE(failed.has_value());
    EXPECT_EQ(failed->kind, ReplyKind::Error);
    EXPECT_EQ(failed->errorCode, "bad_call");
    EXPECT_EQ(failed->errorMessage, std::optional<std::string>("asked to fail"));
    EXPECT_EQ(failed->errorDetails, EncodableValue(int32_t{7}));

    // Method names are compared exactly: another case, a trailing space or an empty name reaches
    // the handler's last branch, which answers not implemented.
    for (const char *other : {"Echo", "ECHO", "echo ", ""}) {
        auto reply = call(loader, other);
        ASSERT_TRUE(reply.has_value()) << other;
        EXPECT_EQ(reply->kind, ReplyKind::NotImplemented) << other;
    }

    // A channel without a handler gives an empty reply, which differs both from not implemented
    // and from nullopt, a reply still to come.
    EXPECT_EQ(loader.host().sendNow("no_such_channel", StandardMethodCodec::EncodeMethodCall({"echo", {}})), Bytes{});
}

TEST_F(PluginFolder, AnUndecodableMessageIsReportedAndAnsweredEmpty) {
    PluginLoader loader;
    ASSERT_EQ(loader.loadFrom(folder.path()).size(), 1);
    // Four ways to fail: no bytes, an unknown type byte, a name of four characters with two
    // present, and a name that is true instead of a string.
    for (const Bytes &message : {Bytes{}, Bytes{0xee}, Bytes{6, 4, 'e', 'c'}, Bytes{1, 0}}) {
        std::optional<Bytes> reply;
        std::string err = captureStandardError([&] { reply = loader.host().sendNow("echo_test", message); });
        EXPECT_EQ(reply, Bytes{});
        EXPECT_EQ(err, "Unable to construct method call from message on channel echo_test\n");
    }
    EXPECT_EQ(loader.host().pendingResponseCount(), 0u);
}

TEST_F(PluginFolder, AnAnswerMayComeLater) {
    PluginLoader loader;
    ASSERT_EQ(loader.loadFrom(folder.path()).size(), 1);
    std::optional<Bytes> late;
    auto message = StandardMethodCodec::EncodeMethodCall({"answerLater", {}});
    // The plug-in keeps the result object, so this callback runs later, inside the flush call;
    // late must still exist then.
    loader.host().send("echo_test", message.data(), message.size(), [&](const Bytes &reply) { late = reply; });
    EXPECT_FALSE(late.has_value());
    EXPECT_EQ(loader.host().pendingResponseCount(), 1u);

    // Asked through sendNow, which has returned nothing by the time the answer comes.
    EXPECT_EQ(loader.host().sendNow("echo_test", message), std::nullopt);
    EXPECT_EQ(loader.host().pendingResponseCount(), 2u);

    // flush answers the two kept calls first and then itself. The second of them was asked by
    // sendNow, which has returned, so its answer reaches nobody, but its handle must be released
    // all the same.
    auto flushed = call(loader, "flush");
    ASSERT_TRUE(flushed.has_value());
    EXPECT_EQ(flushed->kind, ReplyKind::Success);
    ASSERT_TRUE(late.has_value());
    auto lateReply = StandardMethodCodec::DecodeEnvelope(*late);
    ASSERT_TRUE(lateReply.has_value());
    EXPECT_EQ(lateReply->result, EncodableValue("late"));
    EXPECT_EQ(loader.host().pendingResponseCount(), 0u);
}

// A handler that throws, through the channel helpers of a real library: the
// host gets an answer and never the exception.
TEST_F(PluginFolder, AnExceptionInAPlugInsHandlerIsAnsweredAndGoesNoFurther) {
    PluginLoader loader;
    ASSERT_EQ(loader.loadFrom(folder.path()).size(), 1);
    // One loader serves the cases in turn, so each also shows that the throw before it left the
    // channel usable. answerThenThrow keeps the success already sent. keepThenThrow gets the error
    // although its result object lives on in the plug-in. dropWhileCatching destroys its result
    // unanswered and catches its own exception, so the reply is empty and no error.
    const struct {
        const char *method;
        ReplyKind kind;
        const char *text; // the error's message, or the success's text
    } cases[] = {
        {"throw", ReplyKind::Error, "asked to throw"},
        {"throwOther", ReplyKind::Error, "an exception that is no std::exception"},
        {"answerThenThrow", ReplyKind::Success, "answered"},
        {"keepThenThrow", ReplyKind::Error, "asked to throw"},
        {"dropWhileCatching", ReplyKind::Empty, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.method);
        std::optional<MethodReply> reply;
        EXPECT_NO_THROW(reply = call(loader, c.method));
        ASSERT_TRUE(reply.has_value()) << "answered before the call returned";
        EXPECT_EQ(reply->kind, c.kind);
        if (c.kind == ReplyKind::Error) {
            EXPECT_EQ(reply->errorCode, "uncaught_exception");
            EXPECT_EQ(reply->errorMessage, std::optional<std::string>(c.text));
        } else if (c.kind == ReplyKind::Success) {
            EXPECT_EQ(reply->result, EncodableValue(c.text));
        }
        // Zero even for keepThenThrow: the error reply uses up the host's handle, without waiting
        // for the kept object to go.
        EXPECT_EQ(loader.host().pendingResponseCount(), 0u);
    }
    // The answer kept before the throw comes too late: the first one counted.
    auto flushed = call(loader, "flush");
    ASSERT_TRUE(flushed.has_value());
    EXPECT_EQ(flushed->kind, ReplyKind::Success);
    EXPECT_EQ(loader.host().pendingResponseCount(), 0u);
    auto echoed = call(loader, "echo", EncodableValue(int32_t{5}));
    ASSERT_TRUE(echoed.has_value());
    EXPECT_EQ(echoed->result, EncodableValue(int32_t{5})) << "the channel still works";
}

// A plug-in written against the bare C interface, whose handler does what the
// message's first byte says; it notes what reached it back from the host.
namespace raw {
enum Act : uint8_t { answer, throwStd, throwOther, answerThenThrow };
// Globals, as the C handler is registered without user data; the test clears both before each
// case.
bool lastAnswerTaken = false;
bool exceptionReachedPlugIn = false;

void handle(OrvatoMessenger *messenger, const char *, const uint8_t *message, size_t size, OrvatoResponseHandle *response, void *) {
    const uint8_t act = size ? message[0] : uint8_t(answer);
    // Both throw with the response handle unused, which leaves it to the host to answer and
    // release it.
    if (act == throwStd) throw std::runtime_error("raw handler failed");
    if (act == throwOther) throw 7;
    const uint8_t answerBytes[] = {42};
    try {
        // If this call threw, the assignment would not happen; the second flag then tells an
        // exception that came across from an answer that was refused.
        lastAnswerTaken = OrvatoMessengerSendResponse(messenger, response, answerBytes, 1);
    } catch (...) {
        exceptionReachedPlugIn = true;
    }
    // The handle is used up by now, so the host may report this exception but must not answer a
    // second time.
    if (act == answerThenThrow) throw std::runtime_error("raw handler failed after answering");
}

void registerWith(OrvatoPluginRegistrar *registrar) { OrvatoMessengerSetMessageHandler(OrvatoPluginRegistrarGetMessenger(registrar), "raw", &handle, nullptr); }
} // namespace raw

TEST(PluginHostCore, NoExceptionCrossesTheCInterfaceInEitherDirection) {
    plugin_host::PluginHost host;
    // Registers a function directly, so the host core is tested without a library file or a
    // loader.
    host.registerPlugin("raw", &raw::registerWith);
    // In the last case the host's callback throws inside OrvatoMessengerSendResponse, which must
    // report the text and return false to the plug-in; received stays nullopt because the throw
    // comes before the assignment. In the two cases that throw without answering, the callback
    // gets an empty reply instead.
    const struct {
        const char *what;
        uint8_t act;
        bool hostReplyThrows;
        std::optional<Bytes> reply; // what the host's side receives
        bool answerTaken;           // what the plug-in was told of its answer
        const char *reported;       // on standard error
    } cases[] = {
        {"an answer", raw::answer, false, Bytes{42}, true, ""},
        {"a handler that throws", raw::throwStd, false, Bytes{}, false, "raw handler failed"},
        {"a handler that throws something else", raw::throwOther, false, Bytes{}, false, "no std::exception"},
        {"a handler that answers, then throws", raw::answerThenThrow, false, Bytes{42}, true, "raw handler failed after answering"},
        {"the host's own callback throwing at the answer", raw::answer, true, std::nullopt, false, "host side failed"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        raw::lastAnswerTaken = false;
        raw::exceptionReachedPlugIn = false;
        std::optional<Bytes> received;
        const Bytes message{c.act};
        const std::string err = captureStandardError([&] {
            EXPECT_NO_THROW(host.send("raw", message.data(), message.size(), [&](const Bytes &reply) {
                if (c.hostReplyThrows) throw std::runtime_error("host side failed");
                received = reply;
            }));
        });
        EXPECT_EQ(received, c.reply);
        EXPECT_EQ(raw::lastAnswerTaken, c.answerTaken);
        EXPECT_FALSE(raw::exceptionReachedPlugIn);
        EXPECT_EQ(host.pendingResponseCount(), 0u) << "every message's handle is released";
        EXPECT_NE(err.find(c.reported), std::string::npos) << err;
    }
}

TEST_F(PluginFolder, DestroyingTheHostFreesThePlugInThroughItsDestructionHandler) {
    // Our own reference keeps the library mapped after the loader unloads it.
    const QByteArray path = folder.filePath(QStringLiteral("libecho_test_plugin.so")).toLocal8Bit();
    // dlopen of a file already loaded gives the same library again, so liveCount reads the very
    // counter that the loader's plug-in changes. A copy under another path would have a counter of
    // its own.
    void *library = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto liveCount = reinterpret_cast<int (*)()>(dlsym(library, "EchoTestPluginLiveCount"));
    ASSERT_NE(liveCount, nullptr);
    EXPECT_EQ(liveCount(), 0);
    {
        PluginLoader loader;
        ASSERT_EQ(loader.loadFrom(folder.path()).size(), 1);
        EXPECT_EQ(liveCount(), 1);
        EXPECT_TRUE(loader.host().hasHandler("echo_test"));
        // The host calls the destruction handler set at registration, that erases the library's
        // registrar, and the registrar owns the plug-in. The loader is still alive here, so its
        // destructor must cope with registrars that are gone already.
        loader.host().destroyRegistrars();
        EXPECT_EQ(liveCount(), 0);
        EXPECT_EQ(loader.host().handlerCount(), 0u);
        EXPECT_EQ(loader.host().sendNow("echo_test", StandardMethodCodec::EncodeMethodCall({"echo", {}})), Bytes{});
    }
    {
        PluginLoader loader; // and the destructor alone does the same
        ASSERT_EQ(loader.loadFrom(folder.path()).size(), 1);
        EXPECT_EQ(liveCount(), 1);
    }
    EXPECT_EQ(liveCount(), 0);
    // Comes last, since liveCount points into the library and may not be called once that is
    // unmapped.
    dlclose(library);
}

TEST(PluginNaming, FileNamesAndEntryPoints) {
    const plugin_host::PluginFileRule linux{"lib", ".so"};
    const plugin_host::PluginFileRule windows{"", ".dll"};
    // In "libecho_test_plugin.so" the prefix and suffix go and each word gets a capital, which
    // gives EchoTestPluginRegisterWithRegistrar; digits may stand inside a word, as in a2b.
    // Refused are a missing prefix, no name before "_plugin", an empty word from a doubled or
    // leading '_', a capital, a hyphen, and a suffix in another case or with text after it.
    struct Case {
        const char *file;
        const plugin_host::PluginFileRule *rule;
        const char *entry; // nullptr: not a plug-in file
    } cases[] = {
        {"rtulink_plugin.dll", &windows, "RtulinkPluginRegisterWithRegistrar"},
        {"librtulink_plugin.so", &linux, "RtulinkPluginRegisterWithRegistrar"},
        {"libecho_test_plugin.so", &linux, "EchoTestPluginRegisterWithRegistrar"},
        {"liba2b_plugin.so", &linux, "A2bPluginRegisterWithRegistrar"},
        {"rtulink_plugin.so", &linux, nullptr},
        {"rtulink_plugin.DLL", &windows, nullptr},
        {"rtulink_plugin.dll.manifest", &windows, nullptr},
        {"lib_plugin.so", &linux, nullptr},
        {"libRtulink_plugin.so", &linux, nullptr},
        {"libecho__test_plugin.so", &linux, nullptr},
        {"lib_echo_plugin.so", &linux, nullptr},
        {"libecho-test_plugin.so", &linux, nullptr},
        {"librtulink_plugin.so.1", &linux, nullptr},
        {"librtulink.so", &linux, nullptr},
    };
    for (const auto &c : cases) {
        auto name = plugin_host::pluginNameOf(c.file, *c.rule);
        ASSERT_EQ(name.has_value(), c.entry != nullptr) << c.file;
        if (name) {
            EXPECT_EQ(plugin_host::entryPointOf(*name), c.entry) << c.file;
        }
    }
}

} // namespace
