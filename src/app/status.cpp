#include "app/status.h"

#include <algorithm>
#include <cstdio>

#include "app/application.h"
#include "app/shown_text.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "render/setup.h"
#include "scene/object_file.h"

namespace ostrevan {

namespace {

constexpr const char* kSeparator = " | ";
constexpr int kTextX = 10, kTextY = 10;

std::string counts(unsigned vertexCount, unsigned triangleCount) {
    return std::to_string(vertexCount) + " vertices, " + std::to_string(triangleCount) + " triangles";
}

// The shading model's name without its padding.
std::string modelName(int shadingModel) {
    std::string name = shadingModelName(shadingModel);
    name.erase(name.find_last_not_of(' ') + 1);
    return name;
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

// The part that the others give way to: the work in progress, then the notice.
std::string shownNotice(const StatusState& status) {
    const std::string parts[] = {status.activity, status.notice};
    return joined(parts, 2);
}

// The object's part of the strip: its name, and its up axis after it when there is one.
std::string objectPart(const std::string& name, const std::string& upAxis) {
    if (upAxis.empty()) return name;
    return name.empty() ? upAxis : name + ", " + upAxis;
}

}  // namespace

std::string upAxisPart(const MeshPlacement& placement) {
    if (placement.source != kObjectKindImported && placement.up == k3dsUp) return {};
    return std::string("up ") + upAxisName(placement.up);
}

void postNotice(StatusState& status, std::string text, double now) {
    status.notice = std::move(text);
    status.noticeUntil = now + kNoticeSeconds;
}

void postNotice(App& app, std::string text) { postNotice(app.status, std::move(text), monotonicSeconds()); }

void reportFailure(App& app, const std::string& text) { reportFailure(app, text, "ostrevan: " + text); }

void reportFailure(App& app, const std::string& notice, const std::string& message) {
    std::fprintf(stderr, "%s\n", terminalText(message, true).c_str());
    std::fflush(stderr);
    postNotice(app, notice);
}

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
    const std::string parts[] = {objectPart(status.objectName, status.upAxis), counts(vertexCount, triangleCount),
                                 status.view, status.frameRate, shownNotice(status)};
    return joined(parts, 5);
}

std::string shortenedInMiddle(const std::string& text, std::size_t length) {
    if (text.size() <= length) return text;
    if (length < kShortestShortened) return {};
    const std::size_t kept = length - 3, head = (kept + 1) / 2, tail = kept / 2;
    return text.substr(0, head) + "..." + text.substr(text.size() - tail);
}

std::string fitStatusParts(const StatusState& status, unsigned vertexCount, unsigned triangleCount,
                           int cells) {
    enum Part { Object, Counts, View, Rate, Notice, PartCount };
    std::string parts[PartCount] = {objectPart(status.objectName, status.upAxis), counts(vertexCount, triangleCount),
                                    status.view, status.frameRate, shownNotice(status)};
    const auto over = [&] {
        return static_cast<int>(joined(parts, PartCount).size()) - std::max(cells, 0);
    };
    // `text` shortened by what the line is too long, but not below `least` characters.
    const auto shortened = [&](const std::string& text, std::size_t least) {
        const int excess = over();
        if (excess <= 0 || text.size() <= least) return text;
        const int size = static_cast<int>(text.size());
        return shortenedInMiddle(text, std::max<std::size_t>(least, std::max(size - excess, 0)));
    };
    const auto drop = [&](Part part) {
        if (over() > 0) parts[part].clear();
    };
    // The name shortens, not the up axis after it.
    parts[Object] = objectPart(shortened(status.objectName, kShortestName), status.upAxis);
    drop(Counts);
    parts[Notice] = shortened(parts[Notice], kShortestNotice);
    drop(Rate);
    drop(View);
    drop(Object);
    // The notice takes whatever room the parts that went have left it.
    parts[Notice] = shownNotice(status);
    parts[Notice] = shortened(parts[Notice], 0);
    return joined(parts, PartCount);
}

std::string statusLine(const App& app) {
    StatusState shown = app.status;
    shown.upAxis = upAxisPart(app.mesh.placement);
    return modelName(app.fileLook ? kFileLook : buttonState(app.panel, ButtonId::DrawModel)) + kSeparator +
           statusParts(shown, app.mesh.vertexCount, app.mesh.triangleCount);
}

void drawNameStrip(App& app, int shadingModel) {
    Window& window = *app.window;
    app.status.upAxis = upAxisPart(app.mesh.placement);
    // The line ends at the strip's right edge, the viewport's: on a narrow viewport the model
    // name is cut there rather than drawn over the control panel beside it.
    const int scale = app.viewport.scale;
    const int cells = (app.viewport.VW - kTextX * scale) / (8 * scale);
    if (cells > 0) {
        std::string text = modelName(shadingModel);
        const int room = cells - static_cast<int>(text.size()) - 3;
        const std::string parts =
            room > 0 ? fitStatusParts(app.status, app.mesh.vertexCount, app.mesh.triangleCount, room) : "";
        if (!parts.empty()) text += kSeparator + parts;
        // Blanks to the end cover whatever a longer line left there.
        text.resize(static_cast<std::size_t>(cells), ' ');
        window.drawTextLine(kTextX * scale, kTextY * scale, text.c_str(), cells, scale);
    }
    const std::string title =
        app.status.objectName.empty() ? std::string(kCaption) : app.status.objectName + " - " + kCaption;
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
