// Instance-socket messages: whatever a local process of the same user writes to the running copy's socket,
// in one piece or two.
#include "tests/support/temp_folder.h"

#include "core/bytes.h"
#include "platform/qt/local_socket_instance.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLocalSocket>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>
#include <optional>
#include <vector>

namespace {

struct RunningCopy
{
    RunningCopy() : instance(folder.Path(), "fuzz")
    {
        if (instance.Claim() != platform::InstanceClaim::First ||
            !instance.Listen([this](const platform::InstanceMessage& message) { received.push_back(message); })) {
            std::abort();
        }
    }

    int argc = 1;
    char name[5] = "fuzz";
    char* argv[2] = {name, nullptr};
    QCoreApplication application{argc, argv};
    fwtest::TempFolder folder{"fenwarde-fuzz-instance"};
    platform::LocalSocketInstance instance;
    std::vector<platform::InstanceMessage> received;
};

// Runs the event loop until the condition holds or two seconds have passed.
template <typename Condition> bool RunUntil(Condition condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < 2000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return condition();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static RunningCopy copy;
    copy.received.clear();
    FuzzedDataProvider input(data, size);
    const std::vector<std::uint8_t> first =
        input.ConsumeBytes<std::uint8_t>(input.ConsumeIntegral<std::uint8_t>() % 16);
    const std::vector<std::uint8_t> rest = input.ConsumeRemainingBytes<std::uint8_t>();

    QLocalSocket client;
    client.connectToServer(QString::fromStdString(copy.instance.SocketPath().string()));
    if (!client.waitForConnected(2000)) {
        std::abort();
    }
    for (const std::vector<std::uint8_t>* piece : {&first, &rest}) {
        client.write(reinterpret_cast<const char*>(piece->data()), static_cast<qint64>(piece->size()));
        client.flush();
        QCoreApplication::processEvents();
    }
    std::vector<std::uint8_t> sent = first;
    sent.insert(sent.end(), rest.begin(), rest.end());

    // A connection carries one message of twelve bytes, handed over once; fewer are none. Bytes beyond it drop the
    // connection: unread when they came with the message, after it was handed over when they came later.
    constexpr std::size_t kSize = platform::kInstanceMessageSize;
    const bool exact = sent.size() == kSize;
    const bool droppedUnread = first.size() > kSize;
    if (exact) {
        RunUntil([&] { return !copy.received.empty(); });
    } else {
        for (int turn = 0; turn < 3; ++turn) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
    }
    client.abort();
    QCoreApplication::processEvents();
    const bool handedOver = copy.received.size() == 1 &&
                            copy.received[0] == platform::DecodeInstanceMessage(core::Bytes(sent).first(kSize));
    if ((exact && !handedOver) || ((sent.size() < kSize || droppedUnread) && !copy.received.empty()) ||
        copy.received.size() > 1 || (!copy.received.empty() && !handedOver)) {
        std::abort();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
