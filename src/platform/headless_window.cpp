/*
 * Stands in for a window with no display behind it: drawing goes into a ClientArea in memory, and
 * messages wait in a queue. Both live in the one window object, so clientPixels shows what the
 * drawing calls have composed so far. The queue is filled by postMessage and destroy and emptied
 * through getMessage, which reports Quit once nothing is left.
 */
#include <deque>
#include <utility>

#include "platform/client_area.h"
#include "platform/window.h"

namespace ostrevan {
namespace {

class HeadlessWindow final : public Window {
public:
    explicit HeadlessWindow(ClientArea area) : area_(std::move(area)) {}

    void copyBitmap(int x, int y, int width, int height, const std::uint32_t* pixels) override {
        composeBitmap(area_, x, y, width, height, pixels);
    }

    void drawTextLine(int x, int y, const char* text, int length, int scale) override {
        composeTextLine(area_, x, y, text, length, scale);
    }

    void setTitle(const std::string&) override {}

    bool peekMessage() override { return !queue_.empty(); }

    // The timeout is ignored, since the wait itself could bring no message.
    bool waitMessage(int) override { return !queue_.empty(); }

    Message getMessage() override {
        // Nothing but postMessage can fill the queue, so waiting on an empty one would never end.
        if (queue_.empty()) return Message{MessageKind::Quit};
        return popMessage(queue_);
    }

    void postMessage(const Message& message) override { queue_.push_back(message); }

    // Destroy is queued behind messages already posted, and a second call adds nothing. The pixels
    // stay readable afterwards.
    void destroy() override {
        if (destroyed_) return;
        destroyed_ = true;
        queue_.push_back(Message{MessageKind::Destroy});
    }

    // The pixels are returned by value, so later drawing leaves them unchanged.
    std::vector<std::uint32_t> clientPixels(int& width, int& height) const override {
        width = area_.width;
        height = area_.height;
        return area_.pixels;
    }

    bool shown() const override { return true; }

    int refreshRate() const override { return 0; }

    int desktopScale() const override { return 1; }

    void setMinimumClientSize(int, int) override {}

    void clientSize(int& width, int& height) const override {
        width = area_.width;
        height = area_.height;
    }

    // Queues no Resize message; the caller learns the outcome from the result alone.
    bool resizeClient(int width, int height) override { return initClientArea(area_, width, height); }

private:
    ClientArea area_;
    std::deque<Message> queue_;
    bool destroyed_ = false;
};

}  // namespace

std::unique_ptr<Window> createHeadlessWindow(int clientWidth, int clientHeight) {
    if (clientWidth < 1 || clientWidth > kMaxClientSize || clientHeight < 1 ||
        clientHeight > kMaxClientSize)
        return nullptr;
    // The area is set up before the window exists, so that a failure can come back as null.
    ClientArea area;
    if (!initClientArea(area, clientWidth, clientHeight)) return nullptr;
    return std::make_unique<HeadlessWindow>(std::move(area));
}

}  // namespace ostrevan
