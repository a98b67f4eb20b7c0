#include "TfrmDwindle.h"

#include "DefaultHandler.h"
#include "TButton.h"
#include "TImage.h"
#include "TLabel.h"
#include "TOpenPictureDialog.h"
#include "TProgressBar.h"
#include "core/Stream.h"
#include "db/PictureStore.h"
#include "run/ListingSource.h"
#include "run/Runner.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QSessionManager>

#include <utility>

namespace dwindle {

namespace {

// The layout below is given for a window font whose "0" is 13 pixels high.
constexpr int kDesignTextHeight = 13;

// The window font: "MS Sans Serif" at 11 pixels when it is installed,
// otherwise the system's sans-serif face at the same pixel size.
QFont windowFont()
{
    QFont font;
    if (QFontDatabase::families().contains(QStringLiteral("MS Sans Serif")))
        font = QFont(QStringLiteral("MS Sans Serif"));
    else
        font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(11);
    font.setBold(false);
    font.setItalic(false);
    return font;
}

} // namespace

TfrmDwindle::TfrmDwindle(const DwindleConfig& config, QWidget* parent)
    : QWidget(parent), FSettingsDir(config.settingsDir)
{
    setObjectName(QStringLiteral("frmDwindle"));
    setWindowTitle(QStringLiteral("Korvane Resize Employee Pictures"));
    // A dialog frame: a close box only, no minimise, maximise or help box.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFont(windowFont());
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Button)); // the button face colour
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);

    CreateControls();
    CreateComponents(config);

#ifndef QT_NO_SESSIONMANAGER
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::commitDataRequest, this, &TfrmDwindle::SessionCommitData, Qt::DirectConnection);
#endif
}

void TfrmDwindle::CreateControls()
{
    // Every position and size scales by the measured height of "0" against
    // the 13 pixels the layout was drawn for, rounded to the nearest pixel.
    const int textHeight = QFontMetrics(font()).boundingRect(QStringLiteral("0")).height();
    auto scaled = [textHeight](int v) {
        const long long n = static_cast<long long>(v) * textHeight;
        return static_cast<int>((2 * n + kDesignTextHeight) / (2 * kDesignTextHeight));
    };

    const int clientWidth = scaled(kWindowWidth);
    const int clientHeight = scaled(kWindowHeight);

    QFont bold = font();
    bold.setBold(true);

    // Caption labels are drawn in the window text colour, value labels in blue.
    auto makeLabel = [&](const WindowControl& row) {
        auto* label = new TLabel(this);
        label->setFont(bold);
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, row.kind == ControlKind::Value ? QColor(0, 0, 255) : QColor(0, 0, 0));
        label->setPalette(pal);
        label->setAutoFillBackground(true);
        label->move(scaled(row.left), scaled(row.top));
        label->SetCaption(QString::fromLatin1(row.caption));
        return label;
    };
    auto makeButton = [&](const WindowControl& row) {
        auto* button = new TButton(QString::fromLatin1(row.caption), this);
        button->setGeometry(scaled(row.left), scaled(row.top), scaled(row.width), scaled(row.height));
        button->setAutoDefault(false);
        button->setDefault(false);
        button->setFocusPolicy(Qt::StrongFocus);
        return button;
    };
    auto makeImage = [&](const WindowControl& row) {
        auto* image = new TImage(this);
        image->setGeometry(scaled(row.left), scaled(row.top), scaled(row.width), scaled(row.height));
        return image;
    };
    auto makeBar = [&](const WindowControl& row) {
        auto* bar = new TProgressBar(this);
        // Along the bottom edge, the full client width.
        bar->setGeometry(0, clientHeight - scaled(row.height), clientWidth, scaled(row.height));
        bar->setFocusPolicy(Qt::NoFocus);
        return bar;
    };
    auto make = [&](const WindowControl& row) -> QWidget* {
        QWidget* control = nullptr;
        switch (row.kind) {
        case ControlKind::Image:
            control = makeImage(row);
            break;
        case ControlKind::Caption:
        case ControlKind::Value:
            control = makeLabel(row);
            break;
        case ControlKind::Button:
            control = makeButton(row);
            break;
        case ControlKind::Bar:
            control = makeBar(row);
            break;
        }
        control->setObjectName(QString::fromLatin1(row.name));
        return control;
    };

    // Created in the table's order, each at its place: later ones lie above
    // earlier ones where they overlap.
    std::size_t row = 0;
#define DWINDLE_CREATE_CONTROL(Class, name, ...) name = static_cast<Class*>(make(kWindowControls[row++]));
    DWINDLE_WINDOW_CONTROLS(DWINDLE_CREATE_CONTROL)
#undef DWINDLE_CREATE_CONTROL

    btnConnect->setFont(bold);
    btnRun->setEnabled(false);
    btnUpdateImage->setVisible(false); // the hidden maintenance command; a hidden button takes no focus

    setTabOrder(btnConnect, btnRun);
    setTabOrder(btnRun, btnUpdateImage);

    // Every handler runs guarded: its failure goes to the default handler and
    // never unwinds into Qt's signal dispatch.
    connect(btnConnect, &QPushButton::clicked, this,
            [this] { showingFailures([this] { btnConnectClick(btnConnect); }); });
    connect(btnRun, &QPushButton::clicked, this, [this] { showingFailures([this] { btnRunClick(btnRun); }); });
    connect(btnUpdateImage, &QPushButton::clicked, this,
            [this] { showingFailures([this] { btnUpdateImageClick(btnUpdateImage); }); });

    setFixedSize(clientWidth, clientHeight);
    move(192, 114); // the outer top-left corner, frame included
    btnConnect->setFocus(Qt::OtherFocusReason);
}

void TfrmDwindle::CreateComponents(const DwindleConfig& config)
{
    // The store creates the connection (loading the client library; a failure
    // to do so ends the window's creation, and the controls go with the
    // window), the listing, the transaction and the update statement, and the
    // count statement. The open-picture dialog is the window's own.
    const std::string& clientLibrary = config.clientLibrary.empty() ? defaultClientLibrary() : config.clientLibrary;
    FStore = std::make_unique<PictureStore>(clientLibrary, config.lockTimeoutSeconds.value_or(kLockTimeoutSeconds));
    dlgOpenImage = new TOpenPictureDialog(this);
    dlgOpenImage->setObjectName(QStringLiteral("dlgOpenImage"));
    FRunWorkers = config.runWorkers.value_or(windowWorkers());
}

TfrmDwindle::~TfrmDwindle()
{
    (void)ReleaseComponents();
}

std::exception_ptr TfrmDwindle::ReleaseComponents() noexcept
{
    // The store's components in reverse creation order: the transaction is
    // ended (committed) while the connection is still open, and the
    // connection is closed last. The controls need no order: Qt frees them
    // with the window.
    // The runner's workers end, and the listing closes, before the
    // components go.
    FRunner.reset();
    FRows.reset();
    std::exception_ptr commitFailure;
    if (FStore)
        commitFailure = FStore->Release();
    FStore.reset();
    return commitFailure;
}

void TfrmDwindle::FormCloseQuery(QObject*, bool& CanClose)
{
    CanClose = !FRunning;
}

void TfrmDwindle::closeEvent(QCloseEvent* event)
{
    bool canClose = true;
    FormCloseQuery(this, canClose);
    if (canClose)
        event->accept();
    else
        event->ignore(); // dropped, not remembered
}

void TfrmDwindle::SessionCommitData(QSessionManager& manager)
{
    bool canClose = true;
    FormCloseQuery(this, canClose);
    if (!canClose)
        manager.cancel();
}

void TfrmDwindle::UpdateImage(std::int32_t ImageId, TStream& Stream)
{
    FStore->UpdateImage(ImageId, Stream);
}

void TfrmDwindle::UpdateImage(const PictureId& ImageId, TStream& Stream)
{
    FStore->UpdateImage(ImageId, Stream);
}

} // namespace dwindle
