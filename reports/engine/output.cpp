/*
 * Turns a rendered document into painted output. paintItems draws one page's text, lines,
 * rectangles and images, and paintAll walks every page of a paged device, changing paper between
 * pages when needed. writePdf and printDocument build on paintAll, writing to a PDF in memory or
 * to a printer. Painting is done in points: paintAll scales the painter from points to device
 * pixels, and deviceFonts shrinks font sizes so the device's own point scaling cancels out.
 * ReportPrinter keeps the chosen printer or file, locally or in a host store through callbacks,
 * plus a settings printer, and builds a fresh printer from those settings for each dialog or
 * print.
 */
#include "reports/engine/output.h"

#include "reports/engine/savefile.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace report {

namespace {

// Fonts are laid out in points; under a painter scaled from points to device pixels
// their size must be given so that the device's own point-to-pixel step cancels.
QVector<QFont> deviceFonts(const RenderedDocument &doc, const QPaintDevice *device)
{
    // Example: at 1200 dpi the factor is 0.06, so a 10 pt font is set as 0.6 pt. The device turns
    // that into 10 pixels, and the painter's scale of 1200/72 brings it back to 10 pt on paper.
    // The list keeps the order of doc.styles, so item.style indexes both.
    const double factor = 72.0 / double(device->logicalDpiY());
    QVector<QFont> fonts;
    fonts.reserve(doc.styles.size());
    for (const TextStyle &s : doc.styles) {
        QFont f = s.font;
        f.setPointSizeF(s.font.pointSizeF() * factor);
        fonts.push_back(f);
    }
    return fonts;
}

void paintItems(QPainter &painter, const RenderedDocument &doc, int pageIndex, const QVector<QFont> &fonts)
{
    const RenderedPage &page = doc.pages[pageIndex];
    // Remembers the last style applied, so runs of text in one style skip setFont and setPen. Any
    // item that replaces the pen resets it to -1, so the next text sets its colour again.
    int currentStyle = -1;
    for (const PageItem &item : page.items) {
        switch (item.kind) {
        case PageItem::Kind::Text:
            // A style index outside the font list is skipped rather than read out of range.
            if (item.text.isEmpty() || item.style < 0 || item.style >= fonts.size())
                break;
            if (item.style != currentStyle) {
                painter.setFont(fonts[item.style]);
                painter.setPen(doc.styles[item.style].color);
                currentStyle = item.style;
            }
            if (item.clip) {
                // save and restore confine the clip to this item. IntersectClip narrows any clip
                // the caller already set instead of replacing it.
                painter.save();
                painter.setClipRect(item.rect, Qt::IntersectClip);
                painter.drawText(item.origin, item.text);
                painter.restore();
            } else {
                painter.drawText(item.origin, item.text);
            }
            break;
        case PageItem::Kind::Line:
            if (!item.color.isValid() || item.penWidth <= 0)
                break;
            painter.setPen(QPen(item.color, item.penWidth, Qt::SolidLine, Qt::FlatCap));
            painter.drawLine(item.line);
            currentStyle = -1;
            break;
        case PageItem::Kind::Rect:
            // The fill goes first so the outline is drawn over it. fillRect leaves the pen alone,
            // which is why currentStyle is kept here.
            if (item.fill.isValid())
                painter.fillRect(item.rect, item.fill);
            if (item.color.isValid() && item.penWidth > 0) {
                painter.setPen(QPen(item.color, item.penWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
                // Clearing the brush stops drawRect from painting over the fill with a leftover
                // brush.
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(item.rect);
                currentStyle = -1;
            }
            break;
        case PageItem::Kind::Image: {
            // Images are found by the name held in item.text; a missing or null image draws
            // nothing.
            const auto it = doc.images.constFind(item.text);
            if (it != doc.images.cend() && !it->isNull())
                painter.drawImage(item.rect, *it);
            break;
        }
        }
    }
}

QPageLayout layoutFor(const RenderedPage &page)
{
    // The page size is stored as printed; the paper is named portrait.
    const QSizeF portrait = page.landscape ? page.size.transposed() : page.size;
    const QPageSize size(portrait, QPageSize::Point, QString(), QPageSize::FuzzyOrientationMatch);
    return QPageLayout(size, page.landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
}

bool paintAll(const RenderedDocument &doc, QPagedPaintDevice &device, QPainter &painter, QString *error)
{
    const QVector<QFont> fonts = deviceFonts(doc, &device);
    // Points to device pixels; at 1200 dpi this is about 16.67.
    const double scale = double(device.logicalDpiX()) / 72.0;
    for (int i = 0; i < doc.pageCount(); ++i) {
        if (i > 0) {
            // The layout changes only when size or orientation differs from the previous page. It
            // must be set before newPage so that the new page takes it.
            if (doc.pages[i].size != doc.pages[i - 1].size || doc.pages[i].landscape != doc.pages[i - 1].landscape)
                device.setPageLayout(layoutFor(doc.pages[i]));
            if (!device.newPage()) {
                if (error)
                    *error = QStringLiteral("a new page could not be started");
                return false;
            }
        }
        // Resetting first means the scale is applied once per page and never multiplies onto an
        // earlier one.
        painter.resetTransform();
        painter.scale(scale, scale);
        paintItems(painter, doc, i, fonts);
    }
    return true;
}

} // namespace

void paintPage(QPainter &painter, const RenderedDocument &doc, int page)
{
    if (page < 0 || page >= doc.pageCount())
        return;
    // Fonts are derived again on each call from the painter's device resolution, since that device
    // can differ between calls.
    paintItems(painter, doc, page, deviceFonts(doc, painter.device()));
}

bool writePdf(const RenderedDocument &doc, const QString &fileName, QString *error)
{
    // Built in memory and written in one piece, so a full disk leaves no half file.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setCreator(QStringLiteral("Verodan"));
        // This resolution is the one paintAll and deviceFonts read back to scale points and fonts.
        writer.setResolution(1200);
        if (doc.pageCount() > 0)
            writer.setPageLayout(layoutFor(doc.pages.first()));
        QPainter painter;
        if (!painter.begin(&writer)) {
            if (error)
                *error = QStringLiteral("%1 cannot be written").arg(fileName);
            return false;
        }
        // On failure nothing is written to fileName, and the error set by paintAll is kept.
        if (!paintAll(doc, writer, painter, error))
            return false;
        painter.end();
    }
    // The writer was destroyed at the end of the block, which completes the PDF in the buffer
    // before its bytes are saved.
    return saveFileContent(fileName, buffer.data(), error);
}

bool printDocument(const RenderedDocument &doc, QPrinter &printer, QString *error)
{
    // An empty document starts no job and counts as success.
    if (doc.pageCount() == 0)
        return true;
    // Full-page mode puts the painter's origin at the paper's corner, where item coordinates are
    // measured from.
    printer.setFullPage(true);
    printer.setPageLayout(layoutFor(doc.pages.first()));
    QPainter painter;
    if (!painter.begin(&printer)) {
        if (error)
            *error = QStringLiteral("the printer %1 cannot be used").arg(printer.printerName());
        return false;
    }
    const bool ok = paintAll(doc, printer, painter, error);
    painter.end();
    return ok;
}

namespace {

// A printer object for one job, carrying the dialog's settings.
std::unique_ptr<QPrinter> jobPrinter(const QPrinter &settings, const QString &name)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // The name first: naming a printer sets its engine up afresh.
    printer->setPrinterName(name);
    printer->setCopyCount(settings.copyCount());
    printer->setCollateCopies(settings.collateCopies());
    printer->setDuplex(settings.duplex());
    printer->setColorMode(settings.colorMode());
    printer->setPageOrder(settings.pageOrder());
    printer->setDocName(settings.docName());
    return printer;
}

} // namespace

ReportPrinter::ReportPrinter() : settings_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {}
ReportPrinter::~ReportPrinter() = default;

ReportPrinter::Choice ReportPrinter::choice() const
{
    // A host store, when set, takes precedence over the local copy.
    return read_ ? read_() : choice_;
}

void ReportPrinter::setChoice(const Choice &choice)
{
    choice_ = choice;
    if (write_)
        write_(choice);
}

void ReportPrinter::setChoiceStore(std::function<Choice()> read, std::function<void(const Choice &)> write)
{
    read_ = std::move(read);
    write_ = std::move(write);
}

QStringList ReportPrinter::systemPrinters()
{
    return QPrinterInfo::availablePrinterNames();
}

QString ReportPrinter::printerName(const Choice &target)
{
    // A file target goes to no printer, so it has no name.
    if (!target.file.isEmpty())
        return {};
    return target.printer.isEmpty() ? QPrinterInfo::defaultPrinterName() : target.printer;
}

QPageLayout ReportPrinter::pageLayout() const
{
    const QString name = printerName(choice());
    // An unknown or missing printer falls back to the layout of the settings object.
    if (name.isEmpty() || !systemPrinters().contains(name))
        return settings_->pageLayout();
    return jobPrinter(*settings_, name)->pageLayout();
}

void ReportPrinter::setDocName(const QString &title)
{
    settings_->setDocName(title);
}

bool ReportPrinter::setup(QWidget *parent)
{
    const Choice before = choice();
    // The dialog works on a copy, so cancelling leaves settings_ and the choice untouched.
    auto printer = jobPrinter(*settings_, QString());
    if (!before.file.isEmpty()) {
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(before.file);
    } else {
        const QString name = printerName(before);
        if (!name.isEmpty() && systemPrinters().contains(name))
            printer->setPrinterName(name);
    }
    QPrintDialog dialog(printer.get(), parent);
    dialog.setWindowTitle(QStringLiteral("Printer Setup"));
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Only these settings are copied back; the destination goes into the choice instead.
    settings_->setCopyCount(printer->copyCount());
    settings_->setCollateCopies(printer->collateCopies());
    settings_->setDuplex(printer->duplex());
    settings_->setColorMode(printer->colorMode());
    settings_->setPageOrder(printer->pageOrder());
    // A PDF output with a file name becomes a file choice; anything else records the printer's
    // name.
    if (printer->outputFormat() == QPrinter::PdfFormat && !printer->outputFileName().isEmpty())
        setChoice({QString(), printer->outputFileName()});
    else
        setChoice({printer->printerName(), QString()});
    return true;
}

bool ReportPrinter::print(const RenderedDocument &doc, QString *error)
{
    return print(doc, choice(), error);
}

bool ReportPrinter::print(const RenderedDocument &doc, const Choice &target, QString *error)
{
    if (!target.file.isEmpty())
        return writePdf(doc, target.file, error);
    const QString name = printerName(target);
    // A printer the system does not know would quietly become a PDF printer without a file.
    if (name.isEmpty() || !systemPrinters().contains(name)) {
        if (error)
            *error = name.isEmpty() ? QStringLiteral("no printer is set up")
                                    : QStringLiteral("the printer %1 cannot be used").arg(name);
        return false;
    }
    auto printer = jobPrinter(*settings_, name);
    return printDocument(doc, *printer, error);
}

} // namespace report
