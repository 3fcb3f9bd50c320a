#include "app/status.h"

#include <algorithm>
#include <cstdio>

#include "app/application.h"
#include "app/shown_text.h"
#include "platform/clock.h"
#include "render/setup.h"

namespace ostrevan {

namespace {

constexpr const char* kSeparator = " | ";
constexpr int kTextX = 10, kTextY = 10;

std::string counts(unsigned vertexCount, unsigned triangleCount) {
    return std::to_string(vertexCount) + " vertices, " + std::to_string(triangleCount) + " triangles";
}

std::string joined(const std::string* parts, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        if (parts[i].empty()) continue;
        if (!text.empty()) text += kSeparator;
        text += parts[i];
    }
    return text;
}

}  // namespace

void postNotice(StatusState& status, std::string text, double now) {
    status.notice = std::move(text);
    status.noticeUntil = now + kNoticeSeconds;
}

void postNotice(App& app, std::string text) { postNotice(app.status, std::move(text), monotonicSeconds()); }

void expireNotice(StatusState& status, double now) {
    if (!status.notice.empty() && now >= status.noticeUntil) status.notice.clear();
}

void countFrame(StatusState& status, double now) {
    // A measurement starts with the first frame of the run and with the first after idling; until
    // it is done no rate is shown.
    if (status.rateFrames == 0 && (status.rateStart == 0 || status.frameRate == "idle")) {
        status.rateStart = now;
        status.frameRate.clear();
    }
    ++status.rateFrames;
    const double elapsed = now - status.rateStart;
    if (elapsed < kFrameRatePeriod) return;
    char text[32];
    std::snprintf(text, sizeof text, "%.1f fps", status.rateFrames / elapsed);
    status.frameRate = text;
    status.rateStart = now;
    status.rateFrames = 0;
}

void markIdle(StatusState& status, double now) {
    status.frameRate = "idle";
    status.rateStart = now;
    status.rateFrames = 0;
}

std::string statusParts(const StatusState& status, unsigned vertexCount, unsigned triangleCount) {
    const std::string parts[] = {status.objectName, counts(vertexCount, triangleCount), status.frameRate,
                                 status.notice};
    return joined(parts, 4);
}

std::string fitStatusParts(const StatusState& status, unsigned vertexCount, unsigned triangleCount,
                           int cells) {
    std::string parts[] = {status.objectName, counts(vertexCount, triangleCount), status.frameRate,
                           status.notice};
    std::string text = joined(parts, 4);
    // Give way to the notice: first the frame rate, then the counts, then the object's name.
    for (int drop = 2; drop >= 0 && !status.notice.empty() && static_cast<int>(text.size()) > cells; --drop) {
        parts[drop].clear();
        text = joined(parts, 4);
    }
    if (cells <= 0) return {};
    if (static_cast<int>(text.size()) > cells) text.resize(static_cast<std::size_t>(cells));
    return text;
}

std::string statusLine(const App& app) {
    std::string model = shadingModelName(app.fileLook ? kFileLook : buttonState(app.panel, ButtonId::DrawModel));
    model.erase(model.find_last_not_of(' ') + 1);
    return model + kSeparator + statusParts(app.status, app.mesh.vertexCount, app.mesh.triangleCount);
}

void drawNameStrip(App& app, int shadingModel) {
    Window& window = *app.window;
    // The name stays within the strip, which ends at the viewport's right edge: on a narrow
    // viewport it is cut there rather than drawn over the control panel beside it.
    const int nameCells = std::min(kShadingModelNameLength, (app.viewport.VW - kTextX) / 8);
    if (nameCells > 0) window.drawTextLine(kTextX, kTextY, shadingModelName(shadingModel), nameCells);
    // The parts follow the name after one blank cell and end at the strip's right edge.
    const int x = kTextX + 8 * kShadingModelNameLength;
    const int cells = (app.viewport.VW - x) / 8;
    if (cells > 1) {
        std::string text =
            " " + fitStatusParts(app.status, app.mesh.vertexCount, app.mesh.triangleCount, cells - 1);
        text.resize(static_cast<std::size_t>(cells), ' ');
        window.drawTextLine(x, kTextY, text.c_str(), cells);
    }
    const std::string title =
        app.objectFile.empty() ? std::string(kCaption) : fileNameOf(app.objectFile) + " - " + kCaption;
    if (title != app.status.title) {
        window.setTitle(validUtf8(title));
        app.status.title = title;
    }
}

std::string fileNameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace ostrevan
