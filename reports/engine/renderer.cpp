/*
 * Lays out a report definition into laid-out pages of points. ReportRun compiles the report once:
 * it opens its queries, turns each band into a CBand of CElements with a shared text style, a
 * compiled expression or a field binding, and attaches each aggregate to the data band that feeds
 * it. Each pass then starts a page and prints the title, the column header, the detail rows with
 * their group headers and footers, the sub-details and the summary. beginPage and endPage place
 * the page headers and footers, and elements become PageItems. Text that reads only the page count
 * is filled in at the end of a pass, while text that also reads data forces further whole passes
 * until the page count holds. Errors from compiling and running are collected once each into the
 * document.
 */
#include "reports/engine/renderer.h"
#include "reports/engine/datasource.h"
#include "reports/engine/expression.h"
#include "reports/engine/regularfile.h"

#include <QBuffer>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImageReader>
#include <QSet>
#include <QTextLayout>

namespace report {

// Only text items count, in the order they are held, and empty texts are skipped.
QStringList RenderedPage::texts() const
{
    QStringList out;
    for (const PageItem &item : items)
        if (item.kind == PageItem::Kind::Text && !item.text.isEmpty())
            out << item.text;
    return out;
}

// Matches the whole text exactly, letter case included. The pointer points into items and holds
// only while that vector is unchanged.
const PageItem *RenderedPage::findText(const QString &text) const
{
    for (const PageItem &item : items)
        if (item.kind == PageItem::Kind::Text && item.text == text)
            return &item;
    return nullptr;
}

// The other document's style indices are shifted past the styles already here. For example, with
// three styles here, an item using style 1 in other ends up using style 4. Items with no style
// (-1) are left alone. An image key already present is overwritten by the other document's image,
// and errors already listed are not added again.
void RenderedDocument::append(RenderedDocument &&other)
{
    const int offset = int(styles.size());
    styles += other.styles;
    for (auto it = other.images.cbegin(); it != other.images.cend(); ++it)
        images.insert(it.key(), it.value());
    for (const QString &e : std::as_const(other.errors))
        if (!errors.contains(e))
            errors << e;
    for (RenderedPage &page : other.pages) {
        if (offset)
            for (PageItem &item : page.items)
                if (item.style >= 0)
                    item.style += offset;
        pages.push_back(std::move(page));
    }
    // The pages have been moved out, so they are dropped from other.
    other.pages.clear();
}

namespace {

// A picture file larger than this is refused rather than read into memory.
constexpr qint64 MaxImageFileSize = 64 * 1024 * 1024;

// Font metrics in points: a device of 72 dots per inch.
QPaintDevice *measureDevice()
{
    // A 1-by-1 image at 72 dots per inch, so font metrics measured on it come out in points; 72 /
    // 0.0254 rounds to 2835 dots a metre. It is made once and shared by every run.
    static QImage image = [] {
        QImage i(1, 1, QImage::Format_ARGB32_Premultiplied);
        i.setDotsPerMeterX(qRound(72 / 0.0254));
        i.setDotsPerMeterY(qRound(72 / 0.0254));
        return i;
    }();
    return &image;
}

QFont makeFont(const ElementFont &font)
{
    QFont f(font.family);
    f.setPointSizeF(font.size);
    f.setBold(font.bold);
    f.setItalic(font.italic);
    f.setUnderline(font.underline);
    // Unhinted metrics are the same on screen, printer and PDF, so lines laid out
    // here still fit wherever they are drawn.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

struct CElement;

// Links an aggregate with the element whose expression holds it; the owner gives the line for
// errors met while feeding the aggregate.
struct AggregateUse {
    Aggregate *aggregate;
    const CElement *owner;
};

// An element ready to print. It takes its text from exactly one of these: a field (source and
// field index), an expression (expr), or a fixed text kept in constant. style indexes the run's
// parallel style vectors.
struct CElement {
    const Element *el = nullptr;
    int style = -1;
    QRectF rect; // points, within the band
    std::unique_ptr<Expression> expr;
    ReportDataSource *source = nullptr;
    int field = -1;
    bool failed = false;   // could not be compiled: prints nothing
    bool deferred = false; // depends on the page count alone: filled in at the end
    PageItem constant;     // a label's text item, laid out once
};

// A band with its height in points and its compiled elements. aggregates lists every aggregate its
// expressions hold, so the band can reset them.
struct CBand {
    const Band *band = nullptr;
    double height = 0; // points
    bool hasMemo = false;
    std::vector<std::unique_ptr<CElement>> elements;
    QVector<AggregateUse> aggregates; // reset with the band
    // Data bands: aggregates fed with each row, and those fed only once the row's
    // band stands on its page (page header and footer totals).
    ReportDataSource *source = nullptr;
    QVector<AggregateUse> rowAggregates;
    QVector<AggregateUse> pageAggregates;
};

// last holds the group key of the row printed before, and runDetail compares each new row's key
// with it.
struct CGroup {
    const Group *group = nullptr;
    std::unique_ptr<Expression> expr;
    std::unique_ptr<CBand> header, footer;
    QString last;
};

struct CSubDetail {
    const SubDetail *sub = nullptr;
    ReportDataSource *source = nullptr;
    std::unique_ptr<CBand> header, detail, footer;
};

// A placeholder text item awaiting the page count: its page index, its item index on that page,
// and the page number that was current when it was placed.
struct Deferred {
    int page;
    int item;
    const CElement *element;
    int pageNumber;
};

// A memo line without its trailing spaces, with its natural width in points, which is used for
// alignment and clipping.
struct MemoLine {
    QString text;
    double width;
};

// Evaluates expressions against itself as EvalContext, so they read the current page number, the
// page count, the run's time and the host's VAR.
class ReportRun : public EvalContext {
public:
    ReportRun(const Report &report, const ReportEnvironment &env, const PageSetup &page)
        : report_(report), env_(env), page_(page)
    {
        // The time is fixed once, so every pass and every page shows the same moment.
        now_ = env.now.isValid() ? env.now : QDateTime::currentDateTime();
        // Prefix for error messages: the file name, else the title, else "report".
        fileLabel_ = report.fileName.isEmpty() ? (report.title.isEmpty() ? QStringLiteral("report") : report.title)
                                               : report.fileName;
        // Queries must be open before compile, since findSource looks among them.
        openQueries();
        compile();
    }

    // The first pass sees a page count of 0. For example, if the first pass gives 9 pages and a
    // pass told 9 gives 10, another pass runs with 10; when that one also gives 10, it stops. At
    // most three passes follow the first.
    RenderedDocument render()
    {
        RenderedDocument doc = pass(0);
        // A page count read by data-dependent text is only known after a whole pass;
        // lay out again until it stands (it can only change if such text grows).
        for (int round = 0; round < 3 && needsPageCountPass_; ++round) {
            const int count = doc.pageCount();
            RenderedDocument again = pass(count);
            const bool stable = again.pageCount() == count;
            doc = std::move(again);
            if (stable)
                break;
        }
        return doc;
    }

    // EvalContext
    int pageNumber() const override { return pageNumber_; }
    int pageCount() const override { return pageCount_; }
    QDateTime now() const override { return now_; }
    // Throws EvalError when the host gives no VAR; the callers that evaluate turn that into a run
    // error.
    QString callVar(const QString &text) override
    {
        if (!env_.var)
            throw EvalError(QStringLiteral("VAR is not available here"));
        return env_.var(text);
    }

private:
    // --- set-up ---

    ReportDataSource *findSource(const QString &name) const
    {
        // Names match in any letter case. The report's own queries are searched before the host's
        // sources, so a query hides a host source of the same name; null host entries are skipped.
        for (const auto &q : queries_)
            if (q->name().compare(name, Qt::CaseInsensitive) == 0)
                return q.get();
        for (ReportDataSource *s : env_.sources)
            if (s && s->name().compare(name, Qt::CaseInsensitive) == 0)
                return s;
        return nullptr;
    }

    void compileError(int line, const QString &message)
    {
        // Each message reads "label, line N: message" and is listed only once.
        const QString text = QStringLiteral("%1, line %2: %3").arg(fileLabel_).arg(line).arg(message);
        if (!compileErrors_.contains(text))
            compileErrors_ << text;
    }

    // A query that cannot run, fails or throws is listed as an error and left out. Elements that
    // name it later get "no data source is named".
    void openQueries()
    {
        for (const Query &q : report_.queries) {
            if (!env_.runQuery) {
                compileError(q.line, QStringLiteral("the query %1 cannot run here").arg(q.name));
                continue;
            }
            QString error;
            std::unique_ptr<ReportDataSource> source;
            try {
                source = env_.runQuery(q.name, q.sql, &error);
            } catch (const std::exception &e) {
                error = QString::fromLocal8Bit(e.what());
            }
            if (!source) {
                compileError(q.line, QStringLiteral("the query %1 failed: %2").arg(q.name, error));
                continue;
            }
            queries_.push_back(std::move(source));
        }
    }

    // Identical font and colour share one style. A new style appends, at the same index, to
    // styleKeys_, styles_, metrics_ and styleCaches_, so these four must stay in step. The cache
    // keeps the widest advance among the printable ASCII codes 32 to 126, with 5% added, for
    // textWidth's quick check.
    int styleFor(const ElementFont &font, const QColor &color)
    {
        for (int i = 0; i < int(styleKeys_.size()); ++i)
            if (styleKeys_[i].first == font && styleKeys_[i].second == color)
                return i;
        styleKeys_.push_back({font, color});
        styles_.push_back(TextStyle{makeFont(font), color});
        metrics_.emplace_back(styles_.back().font, measureDevice());
        StyleCache cache;
        for (char16_t c = 32; c < 127; ++c)
            cache.asciiMaxAdvance = std::max(cache.asciiMaxAdvance, metrics_.back().horizontalAdvance(QChar(c)));
        // Kerning and rounding never widen a run by more than this.
        cache.asciiMaxAdvance *= 1.05;
        styleCaches_.push_back(std::move(cache));
        return int(styles_.size()) - 1;
    }

    // Returns null on failure, once the compiler's message has been listed against line.
    std::unique_ptr<Expression> compileExpression(const QString &text, ReportDataSource *defaultSource, int line)
    {
        CompileScope scope;
        scope.findSource = [this](const QString &n) { return findSource(n); };
        scope.defaultSource = defaultSource;
        QString error;
        auto e = Expression::compile(text, scope, &error);
        if (!e)
            compileError(line, error);
        return e;
    }

    std::unique_ptr<CBand> compileBand(const std::optional<Band> &band, ReportDataSource *defaultSource)
    {
        return band ? compileBand(*band, defaultSource) : nullptr;
    }

    // Converts the element boxes and the band height from millimetres to points. A field reference
    // is split at its first dot, so "orders.total" gives source "orders" and field "total". With
    // no dot, indexOf gives -1, and both the source name and the field name become the whole text.
    std::unique_ptr<CBand> compileBand(const Band &band, ReportDataSource *defaultSource)
    {
        auto cb = std::make_unique<CBand>();
        cb->band = &band;
        cb->height = band.height * PointsPerMm;
        cb->source = defaultSource;
        for (const Element &el : band.elements) {
            auto ce = std::make_unique<CElement>();
            ce->el = &el;
            ce->rect = QRectF(el.rect.x() * PointsPerMm, el.rect.y() * PointsPerMm, el.rect.width() * PointsPerMm,
                              el.rect.height() * PointsPerMm);
            if (isTextual(el.kind))
                ce->style = styleFor(el.font, el.color);
            if (!el.field.isEmpty()) {
                const int dot = int(el.field.indexOf(QLatin1Char('.')));
                const QString sourceName = el.field.left(dot), fieldName = el.field.mid(dot + 1);
                ce->source = findSource(sourceName);
                if (!ce->source) {
                    compileError(el.line, QStringLiteral("no data source is named %1").arg(sourceName));
                    ce->failed = true;
                } else if ((ce->field = ce->source->fieldIndex(fieldName)) < 0) {
                    compileError(el.line, QStringLiteral("%1 has no field %2").arg(ce->source->name(), fieldName));
                    ce->failed = true;
                }
            } else if (!el.expression.isEmpty()) {
                ce->expr = compileExpression(el.expression, defaultSource, el.line);
                if (!ce->expr) {
                    ce->failed = true;
                } else {
                    for (Aggregate *a : ce->expr->aggregates())
                        cb->aggregates.push_back({a, ce.get()});
                    // Text that needs the page count but reads no data, and is not a memo, cannot
                    // change the layout, so it is filled in after the pass. Any other text that
                    // reads the page count forces another pass.
                    if (ce->expr->usesPageCount()) {
                        if (!ce->expr->readsData() && el.kind != ElementKind::Memo)
                            ce->deferred = true;
                        else
                            needsPageCountPass_ = true;
                    }
                }
            }
            if (el.kind == ElementKind::Memo)
                cb->hasMemo = true;
            // A label's text item is laid out once, in a box at 0,0; emitBand moves it to the
            // band's place on the page.
            if (el.kind == ElementKind::Label)
                ce->constant = textItem(*ce, el.text, QRectF(QPointF(0, 0), ce->rect.size()));
            cb->elements.push_back(std::move(ce));
        }
        // allBands_ lets each pass reset every aggregate. The pointers stay valid while the run's
        // members own the bands.
        allBands_.push_back(cb.get());
        return cb;
    }

    // Every top-level and group band takes the detail band's source as its default source for
    // expressions.
    void compile()
    {
        const Report &r = report_;
        ReportDataSource *detailSource = nullptr;
        if (r.detail && !r.detail->source.isEmpty()) {
            detailSource = findSource(r.detail->source);
            if (!detailSource)
                compileError(r.detail->line, QStringLiteral("no data source is named %1").arg(r.detail->source));
        }
        detail_ = compileBand(r.detail, detailSource);
        title_ = compileBand(r.titleBand, detailSource);
        pageHeader_ = compileBand(r.pageHeader, detailSource);
        columnHeader_ = compileBand(r.columnHeader, detailSource);
        summary_ = compileBand(r.summary, detailSource);
        pageFooter_ = compileBand(r.pageFooter, detailSource);
        for (const Group &g : r.groups) {
            CGroup cg;
            cg.group = &g;
            cg.expr = compileExpression(g.expression, detailSource, g.line);
            cg.header = compileBand(g.header, detailSource);
            cg.footer = compileBand(g.footer, detailSource);
            groups_.push_back(std::move(cg));
        }
        for (const SubDetail &s : r.subDetails) {
            CSubDetail cs;
            cs.sub = &s;
            cs.source = findSource(s.source);
            if (!cs.source)
                compileError(s.line, QStringLiteral("no data source is named %1").arg(s.source));
            cs.header = compileBand(s.header, cs.source);
            cs.detail = compileBand(s.detail, cs.source);
            cs.footer = compileBand(s.footer, cs.source);
            subs_.push_back(std::move(cs));
        }

        // Each aggregate is fed by the data band that walks the source its argument
        // reads; without one, by the data band its own band belongs to.
        QVector<CBand *> dataBands;
        if (detail_)
            dataBands << detail_.get();
        for (CSubDetail &s : subs_)
            dataBands << s.detail.get();
        // An aggregate whose argument reads a source goes to the data band walking that source; if
        // several data bands match, the last one wins. Otherwise it goes to fallback. Aggregates
        // of the page header and footer are fed after the row's band is placed, the others before.
        // With no target, the aggregate is never fed.
        auto attach = [&](CBand *band, CBand *fallback, bool perPage) {
            if (!band)
                return;
            for (const AggregateUse &use : std::as_const(band->aggregates)) {
                CBand *target = fallback;
                if (ReportDataSource *src = use.aggregate->argumentSource())
                    for (CBand *d : std::as_const(dataBands))
                        if (d->source == src)
                            target = d;
                if (target)
                    (perPage ? target->pageAggregates : target->rowAggregates).push_back(use);
            }
        };
        CBand *main = detail_.get();
        attach(title_.get(), main, false);
        attach(pageHeader_.get(), main, true);
        attach(columnHeader_.get(), main, false);
        attach(detail_.get(), main, false);
        attach(summary_.get(), main, false);
        attach(pageFooter_.get(), main, true);
        for (CGroup &g : groups_) {
            attach(g.header.get(), main, false);
            attach(g.footer.get(), main, false);
        }
        for (CSubDetail &s : subs_) {
            // Sub-detail bands fall back to their own detail band, not to the main detail.
            attach(s.header.get(), s.detail.get(), false);
            attach(s.detail.get(), s.detail.get(), false);
            attach(s.footer.get(), s.detail.get(), false);
        }
    }

    // --- one layout pass ---

    RenderedDocument pass(int knownPageCount)
    {
        doc_ = RenderedDocument();
        doc_.styles = styles_;
        pageCount_ = knownPageCount;
        pageNumber_ = 0;
        seenErrors_.clear();
        runErrors_.clear();
        deferred_.clear();
        pendingBreak_ = false;
        for (CBand *b : std::as_const(allBands_))
            for (const AggregateUse &a : std::as_const(b->aggregates))
                a.aggregate->reset();

        const QSizeF paper = page_.sizeMm() * PointsPerMm;
        paperSize_ = paper;
        left_ = page_.margins.left() * PointsPerMm;
        top_ = page_.margins.top() * PointsPerMm;
        bottom_ = paper.height() - page_.margins.bottom() * PointsPerMm;

        // Sources walked here go back to their rows afterwards.
        QVector<std::pair<ReportDataSource *, int>> positions;
        // Each source's position is recorded once, before the walk, and put back after the pass.
        auto remember = [&](ReportDataSource *s) {
            if (!s)
                return;
            for (const auto &p : std::as_const(positions))
                if (p.first == s)
                    return;
            positions.push_back({s, s->position()});
        };
        if (detail_)
            remember(detail_->source);
        for (CSubDetail &s : subs_)
            remember(s.source);

        // A host source may throw (a database gone away); the pages so far stand and
        // the failure is listed like any other.
        try {
            beginPage(true);
            if (title_)
                printBand(*title_);
            // beginPage adds the column header only on later pages. When a break is pending from
            // the title, the next printBand starts a new page that brings the header, so it is not
            // printed here.
            if (columnHeader_ && !pendingBreak_) {
                const double h = bandHeight(*columnHeader_, nullptr);
                if (y_ + h > bottom_ - footerReserve_ && !pageFresh_)
                    newPage(); // the new page brings its column header
                else
                    emitBand(*columnHeader_, nullptr, h);
            }
            runDetail();
            // Sub-details tied to the report, and every sub-detail when there is no detail band,
            // run after all detail rows.
            for (CSubDetail &s : subs_)
                if (s.sub->master == SubDetail::Master::Report || !detail_)
                    runSubDetail(s);
            if (summary_)
                printBand(*summary_);
            endPage();
        } catch (const std::exception &e) {
            runErrors_ << QStringLiteral("%1: %2").arg(fileLabel_, QString::fromLocal8Bit(e.what()));
        }

        for (const auto &p : std::as_const(positions)) {
            try {
                // A position below 0 is not restored.
                if (p.second >= 0)
                    p.first->moveTo(p.second);
            } catch (const std::exception &e) {
                runErrors_ << QStringLiteral("%1: %2").arg(fileLabel_, QString::fromLocal8Bit(e.what()));
            }
        }

        // Text that needs only the page count is written now that it is known.
        pageCount_ = int(doc_.pages.size());
        for (const Deferred &d : std::as_const(deferred_)) {
            // Each placeholder is evaluated with the page number of the page it stands on, so text
            // such as "page 3 of 12" reads right.
            pageNumber_ = d.pageNumber;
            PageItem &item = doc_.pages[d.page].items[d.item];
            QString text;
            try {
                text = d.element->expr->evaluate(*this).toText(d.element->el->format);
            } catch (const EvalError &e) {
                runError(*d.element, e.message());
            }
            // When evaluation fails, the text is empty and the item is laid out empty.
            item = textItem(*d.element, text, item.rect);
        }
        // Compile errors come first, then the errors of this pass.
        doc_.errors = compileErrors_ + runErrors_;
        return std::move(doc_);
    }

    // Run errors are listed once per pass; seenErrors_ is cleared at each pass's start.
    void runError(const CElement &ce, const QString &message)
    {
        const QString text = QStringLiteral("%1, line %2: %3").arg(fileLabel_).arg(ce.el->line).arg(message);
        if (!seenErrors_.contains(text)) {
            seenErrors_.insert(text);
            runErrors_ << text;
        }
    }

    // --- pages ---

    RenderedPage &page() { return doc_.pages.back(); }

    // footerReserve_ keeps room for the page footer above the bottom margin. On the first page the
    // header and footer appear only when their band asks for onFirstPage. pageFresh_ stops the
    // next band from breaking this empty page again.
    void beginPage(bool first)
    {
        RenderedPage p;
        p.size = paperSize_;
        p.landscape = page_.landscape;
        doc_.pages.push_back(std::move(p));
        ++pageNumber_;
        y_ = top_;
        firstPage_ = first;
        footerReserve_ = pageFooter_ && (!first || pageFooter_->band->onFirstPage) ? pageFooter_->height : 0;
        if (pageHeader_ && (!first || pageHeader_->band->onFirstPage))
            emitBand(*pageHeader_, nullptr, bandHeight(*pageHeader_, nullptr));
        if (!first && columnHeader_)
            emitBand(*columnHeader_, nullptr, bandHeight(*columnHeader_, nullptr));
        pageFresh_ = true;
    }

    // The footer is placed at the bottom margin whatever y_ is. Then the page header and footer
    // aggregates are reset, so page totals start again on the next page.
    void endPage()
    {
        if (pageFooter_ && (!firstPage_ || pageFooter_->band->onFirstPage)) {
            y_ = bottom_ - pageFooter_->height;
            emitBand(*pageFooter_, nullptr, pageFooter_->height);
        }
        if (pageHeader_)
            resetAggregates(*pageHeader_);
        if (pageFooter_)
            resetAggregates(*pageFooter_);
    }

    void newPage()
    {
        endPage();
        beginPage(false);
    }

    void resetAggregates(CBand &band)
    {
        for (const AggregateUse &a : std::as_const(band.aggregates))
            a.aggregate->reset();
    }

    // An aggregate that fails is reported against the element holding it, and the others are still
    // fed.
    void feed(const QVector<AggregateUse> &uses)
    {
        for (const AggregateUse &a : uses) {
            try {
                a.aggregate->accumulate(*this);
            } catch (const EvalError &e) {
                runError(*a.owner, e.message());
            }
        }
    }

    // Prints a band in the flow, on a new page when it does not fit. A band taller
    // than an empty page prints there all the same, cut at the page's foot.
    void printBand(CBand &band)
    {
        // A break asked for on a page that is still empty does not add a blank page.
        if ((pendingBreak_ || band.band->pageBreakBefore) && !pageFresh_)
            newPage();
        pendingBreak_ = false;
        QVector<std::vector<MemoLine>> memos;
        double h = bandHeight(band, &memos);
        // After the break the memos are laid out again, since their text may depend on the new
        // page number.
        if (y_ + h > bottom_ - footerReserve_ && !pageFresh_) {
            newPage();
            memos.clear();
            h = bandHeight(band, &memos);
        }
        emitBand(band, &memos, h);
        pageFresh_ = false;
        if (band.band->pageBreakAfter)
            pendingBreak_ = true;
    }

    // --- data ---

    static bool hasRows(ReportDataSource *s) { return s && !s->atEnd(); }

    // Each group from `from` inward resets its totals before its header prints, so the totals
    // cover only the new group.
    void printGroupHeaders(int from)
    {
        for (int i = from; i < int(groups_.size()); ++i) {
            CGroup &g = groups_[i];
            if (g.header)
                resetAggregates(*g.header);
            if (g.footer)
                resetAggregates(*g.footer);
            if (g.header)
                printBand(*g.header);
        }
    }

    // Footers print innermost first, down to and including group downTo.
    void printGroupFooters(int downTo)
    {
        for (int i = int(groups_.size()) - 1; i >= downTo; --i)
            if (groups_[i].footer)
                printBand(*groups_[i].footer);
    }

    // The value's type number prefixes its text, so the number 1 and the text "1" give different
    // keys. An error is listed against the group's line and gives an empty key.
    QString groupKey(CGroup &g)
    {
        if (!g.expr)
            return {};
        try {
            const Value v = g.expr->evaluate(*this);
            return QString::number(int(v.type)) + QLatin1Char(':') + v.toText();
        } catch (const EvalError &e) {
            compileError(g.group->line, e.message());
            return {};
        }
    }

    // Row totals are fed before the band prints, so the band's own totals include its row. Page
    // totals are fed after, so they count on the page the row actually landed on.
    void printDetailRow()
    {
        feed(detail_->rowAggregates);
        printBand(*detail_);
        feed(detail_->pageAggregates);
        for (CSubDetail &s : subs_)
            if (s.sub->master == SubDetail::Master::Detail)
                runSubDetail(s);
    }

    // A detail band without a source prints once, between all group headers and footers.
    void runDetail()
    {
        if (!detail_)
            return;
        ReportDataSource *src = detail_->source;
        if (detail_->band->source.isEmpty()) {
            printGroupHeaders(0);
            printDetailRow();
            printGroupFooters(0);
            return;
        }
        // A named source that could not be found prints no rows.
        if (!src)
            return;
        src->first();
        int lastPos = -1;
        bool firstRow = true;
        while (!src->atEnd()) {
            if (firstRow) {
                for (CGroup &g : groups_)
                    g.last = groupKey(g);
                printGroupHeaders(0);
            } else {
                // Finds the outermost group whose key changed; that group and every inner one take
                // the new keys. For example, with groups country then city, a row that changes
                // only the city gives changed = 1, so only the city footer and header print.
                int changed = -1;
                for (int i = 0; i < int(groups_.size()); ++i) {
                    const QString key = groupKey(groups_[i]);
                    if (changed < 0 && key != groups_[i].last)
                        changed = i;
                    if (changed >= 0)
                        groups_[i].last = key;
                }
                if (changed >= 0) {
                    // Footers print with the last row of their group current.
                    const int here = src->position();
                    // The source is moved back to the group's last row while the footers print,
                    // then forward to the new row.
                    src->moveTo(lastPos);
                    printGroupFooters(changed);
                    src->moveTo(here);
                    printGroupHeaders(changed);
                }
            }
            firstRow = false;
            printDetailRow();
            lastPos = src->position();
            const int before = lastPos;
            src->next();
            // A source that neither moves nor ends would loop for ever.
            if (!src->atEnd() && src->position() == before)
                break;
        }
        // With at least one row, the closing footers print with the last row current.
        if (lastPos >= 0) {
            src->moveTo(lastPos);
            printGroupFooters(0);
        }
    }

    // Header and footer totals are reset at each run, so a sub-detail under the detail band totals
    // per master row.
    void runSubDetail(CSubDetail &s)
    {
        if (!s.source)
            return;
        ReportDataSource *src = s.source;
        src->first();
        const bool any = hasRows(src);
        if (!any && !s.sub->printIfEmpty)
            return;
        if (s.header)
            resetAggregates(*s.header);
        if (s.footer)
            resetAggregates(*s.footer);
        if (s.header)
            printBand(*s.header);
        int lastPos = -1;
        while (!src->atEnd()) {
            feed(s.detail->rowAggregates);
            printBand(*s.detail);
            feed(s.detail->pageAggregates);
            lastPos = src->position();
            src->next();
            if (!src->atEnd() && src->position() == lastPos)
                break;
        }
        // The footer prints with the last row current.
        if (lastPos >= 0)
            src->moveTo(lastPos);
        if (s.footer)
            printBand(*s.footer);
    }

    // --- bands and elements ---

    QString elementText(const CElement &ce)
    {
        // An element that failed to compile prints nothing. A field's value goes through Value, so
        // it is formatted like an expression's result. Without either, an image yields its file
        // path and anything else its fixed text.
        if (ce.failed)
            return {};
        const Element &el = *ce.el;
        if (ce.source)
            return Value::fromVariant(ce.source->value(ce.field)).toText(el.format);
        if (ce.expr) {
            try {
                return ce.expr->evaluate(*this).toText(el.format);
            } catch (const EvalError &e) {
                runError(ce, e.message());
                return {};
            }
        }
        return el.kind == ElementKind::Image ? el.file : el.text;
    }

    // Splits the text into paragraphs at '\n', dropping a trailing '\r'. An empty paragraph keeps
    // a blank line of width 0, so spacing holds. Lines wrap at word boundaries, and a word wider
    // than the box is broken anywhere.
    std::vector<MemoLine> layoutMemo(const CElement &ce, const QString &text)
    {
        std::vector<MemoLine> lines;
        const QFont &font = styles_[ce.style].font;
        const double width = ce.rect.width();
        const QStringList paragraphs = text.split(QLatin1Char('\n'));
        for (QString para : paragraphs) {
            if (para.endsWith(QLatin1Char('\r')))
                para.chop(1);
            if (para.isEmpty()) {
                lines.push_back({QString(), 0});
                continue;
            }
            QTextLayout layout(para, font, measureDevice());
            QTextOption option;
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(option);
            layout.beginLayout();
            for (;;) {
                QTextLine line = layout.createLine();
                if (!line.isValid())
                    break;
                line.setLineWidth(width);
                QString piece = para.mid(line.textStart(), line.textLength());
                while (piece.endsWith(QLatin1Char(' ')))
                    piece.chop(1);
                lines.push_back({piece, line.naturalTextWidth()});
            }
            layout.endLayout();
        }
        return lines;
    }

    // Height of the band as it will print; lays out its memos on the way.
    double bandHeight(CBand &band, QVector<std::vector<MemoLine>> *memos)
    {
        double h = band.height;
        if (!band.hasMemo)
            return h;
        for (const auto &ce : band.elements) {
            if (ce->el->kind != ElementKind::Memo)
                continue;
            std::vector<MemoLine> lines = layoutMemo(*ce, elementText(*ce));
            const double needed = double(lines.size()) * metrics_[ce->style].lineSpacing();
            if (band.band->canGrow)
                h = std::max(h, ce->rect.top() + std::max(ce->rect.height(), needed));
            if (memos)
                memos->push_back(std::move(lines));
        }
        return h;
    }

    // Width of a single-line text. Shaping is the dearest step of the layout, so a
    // left-aligned ASCII text that surely fits is not measured (its width only
    // decides clipping), and measured widths are remembered per style.
    double textWidth(const CElement &ce, const QString &text, double room)
    {
        // The quick path returns 0. That is harmless because the text is left-aligned, so x stays
        // at the box's left and the item is not clipped. For example, ten characters at an
        // estimate of 7.35 points each need 73.5 points and fit a 100-point box.
        StyleCache &cache = styleCaches_[ce.style];
        if (ce.el->align == HAlign::Left && double(text.size()) * cache.asciiMaxAdvance <= room) {
            bool ascii = true;
            for (const QChar c : text)
                if (c.unicode() < 32 || c.unicode() > 126) {
                    ascii = false;
                    break;
                }
            if (ascii)
                return 0;
        }
        if (const auto it = cache.widths.constFind(text); it != cache.widths.cend())
            return *it;
        // The cache is emptied whole once it holds over 50000 texts, which bounds its memory.
        if (cache.widths.size() > 50000)
            cache.widths.clear();
        const double w = metrics_[ce.style].horizontalAdvance(text);
        cache.widths.insert(text, w);
        return w;
    }

    // Lays text out on one line: line breaks become spaces and carriage returns go. For Middle, a
    // box at top 0 that is 20 points high, with ascent 9 and descent 3, gives a baseline of (20 −
    // 12) / 2 + 9 = 13. The item is clipped when the text is wider than the box by over 0.01
    // point, or taller by over 1 point.
    PageItem textItem(const CElement &ce, QString text, const QRectF &box)
    {
        const QFontMetricsF &fm = metrics_[ce.style];
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        text.remove(QLatin1Char('\r'));
        PageItem item;
        item.kind = PageItem::Kind::Text;
        item.style = ce.style;
        item.rect = box;
        item.text = text;
        const double w = textWidth(ce, text, box.width());
        double x = box.left();
        if (ce.el->align == HAlign::Center)
            x += (box.width() - w) / 2;
        else if (ce.el->align == HAlign::Right)
            x = box.right() - w;
        double baseline = box.top() + fm.ascent();
        switch (ce.el->valign) {
        case VAlign::Top: break;
        case VAlign::Middle:
            baseline = box.top() + (box.height() - fm.ascent() - fm.descent()) / 2 + fm.ascent();
            break;
        case VAlign::Bottom: baseline = box.bottom() - fm.descent(); break;
        }
        item.origin = QPointF(x, baseline);
        item.clip = w > box.width() + 0.01 || fm.ascent() + fm.descent() > box.height() + 1.0;
        return item;
    }

    // Called twice, once before an element's content for the background and once after it for the
    // frame, so fills lie under the text and frame lines over it. A frame with all four sides is
    // one unfilled rectangle.
    void emitFrameAndBackground(const CElement &ce, const QRectF &box, bool background)
    {
        const Element &el = *ce.el;
        if (background) {
            if (el.background.isValid()) {
                PageItem item;
                item.kind = PageItem::Kind::Rect;
                item.rect = box;
                item.fill = el.background;
                page().items.push_back(item);
            }
            return;
        }
        if (!el.frame.any())
            return;
        auto line = [&](QPointF a, QPointF b) {
            PageItem item;
            item.kind = PageItem::Kind::Line;
            item.line = QLineF(a, b);
            item.color = el.frame.color;
            item.penWidth = el.frame.width;
            page().items.push_back(item);
        };
        if (el.frame.left && el.frame.top && el.frame.right && el.frame.bottom) {
            PageItem item;
            item.kind = PageItem::Kind::Rect;
            item.rect = box;
            item.color = el.frame.color;
            item.penWidth = el.frame.width;
            page().items.push_back(item);
            return;
        }
        if (el.frame.top)
            line(box.topLeft(), box.topRight());
        if (el.frame.bottom)
            line(box.bottomLeft(), box.bottomRight());
        if (el.frame.left)
            line(box.topLeft(), box.bottomLeft());
        if (el.frame.right)
            line(box.topRight(), box.bottomRight());
    }

    // Images are kept in doc_.images under their path, failures as null images, so each path is
    // read at most once a pass. The host's imageFile may map or refuse the path, and the file's
    // suffix guides the reader. The image is scaled to fit with its aspect kept and centred
    // vertically: a 400 by 200 image in a 100 by 100 box becomes 100 by 50 at 25 points down.
    void emitImage(const CElement &ce, const QRectF &box)
    {
        const QString path = elementText(ce).trimmed();
        if (path.isEmpty())
            return;
        auto it = doc_.images.constFind(path);
        if (it == doc_.images.cend()) {
            QImage image;
            QString why;
            const std::optional<QString> file =
                env_.imageFile ? env_.imageFile(path, &why) : std::optional<QString>(path);
            if (!file)
                why = QStringLiteral("refused: ") + why;
            else if (const std::optional<QByteArray> data = readRegularFile(*file, MaxImageFileSize, &why)) {
                QBuffer buffer;
                buffer.setData(*data);
                buffer.open(QIODevice::ReadOnly);
                QImageReader reader(&buffer, QFileInfo(path).suffix().toLatin1());
                reader.setAutoTransform(true);
                image = reader.read();
                if (image.isNull())
                    why = reader.errorString();
            }
            if (image.isNull())
                runError(ce, QStringLiteral("the image %1 cannot be read: %2").arg(path, why));
            it = doc_.images.insert(path, image);
        }
        if (it->isNull() || it->width() <= 0 || it->height() <= 0)
            return;
        QSizeF size = QSizeF(it->size()).scaled(box.size(), Qt::KeepAspectRatio);
        double x = box.left();
        if (ce.el->align == HAlign::Center)
            x += (box.width() - size.width()) / 2;
        else if (ce.el->align == HAlign::Right)
            x = box.right() - size.width();
        PageItem item;
        item.kind = PageItem::Kind::Image;
        item.rect = QRectF(QPointF(x, box.top() + (box.height() - size.height()) / 2), size);
        item.text = path;
        page().items.push_back(item);
    }

    // Places each element at the left margin plus its band offset, below the current y_. Memos
    // take the lines bandHeight laid out, in the same element order, or lay them out here when
    // none were given.
    void emitBand(CBand &band, QVector<std::vector<MemoLine>> *memos, double height)
    {
        const double y0 = y_;
        const double bandBottom = y0 + height;
        int memoIndex = 0;
        for (const auto &cePtr : band.elements) {
            const CElement &ce = *cePtr;
            const Element &el = *ce.el;
            QRectF box = ce.rect.translated(left_, y0);
            switch (el.kind) {
            case ElementKind::Label:
            case ElementKind::Field:
            case ElementKind::Expression: {
                emitFrameAndBackground(ce, box, true);
                if (el.kind == ElementKind::Label) {
                    PageItem item = ce.constant;
                    item.rect = box;
                    item.origin += box.topLeft();
                    page().items.push_back(std::move(item));
                } else if (ce.deferred) {
                    // The item index is read before the placeholder is pushed, so it is the
                    // placeholder's own index.
                    deferred_.push_back({int(doc_.pages.size()) - 1, int(page().items.size()), &ce, pageNumber_});
                    PageItem item;
                    item.kind = PageItem::Kind::Text;
                    item.style = ce.style;
                    item.rect = box;
                    page().items.push_back(item);
                } else {
                    QString text = elementText(ce);
                    if (!text.isEmpty())
                        page().items.push_back(textItem(ce, std::move(text), box));
                }
                emitFrameAndBackground(ce, box, false);
                break;
            }
            case ElementKind::Memo: {
                std::vector<MemoLine> lines;
                if (memos && memoIndex < memos->size())
                    lines = std::move((*memos)[memoIndex]);
                else
                    lines = layoutMemo(ce, elementText(ce));
                ++memoIndex;
                const QFontMetricsF &fm = metrics_[ce.style];
                const double spacing = fm.lineSpacing();
                if (band.band->canGrow)
                    box.setHeight(std::max(box.height(), spacing * double(lines.size())));
                // A memo never reaches past the band's bottom, even when its box would.
                box.setBottom(std::min(box.bottom(), bandBottom));
                emitFrameAndBackground(ce, box, true);
                for (size_t i = 0; i < lines.size(); ++i) {
                    const double top = box.top() + spacing * double(i);
                    // A line may reach 0.5 point past the box before it is dropped.
                    if (top + fm.ascent() + fm.descent() > box.bottom() + 0.5)
                        break; // the rest does not fit a band that cannot grow
                    if (lines[i].text.isEmpty())
                        continue;
                    PageItem item;
                    item.kind = PageItem::Kind::Text;
                    item.style = ce.style;
                    item.text = lines[i].text;
                    item.rect = QRectF(box.left(), top, box.width(), spacing);
                    double x = box.left();
                    if (el.align == HAlign::Center)
                        x += (box.width() - lines[i].width) / 2;
                    else if (el.align == HAlign::Right)
                        x = box.right() - lines[i].width;
                    item.origin = QPointF(x, top + fm.ascent());
                    item.clip = lines[i].width > box.width() + 0.01;
                    page().items.push_back(std::move(item));
                }
                emitFrameAndBackground(ce, box, false);
                break;
            }
            case ElementKind::Image:
                emitFrameAndBackground(ce, box, true);
                emitImage(ce, box);
                emitFrameAndBackground(ce, box, false);
                break;
            case ElementKind::Line: {
                PageItem item;
                item.kind = PageItem::Kind::Line;
                // A line element runs from its box's top left corner to the corner set by its
                // width and height.
                item.line = QLineF(box.topLeft(), QPointF(box.left() + ce.rect.width(), box.top() + ce.rect.height()));
                item.color = el.color;
                item.penWidth = el.penWidth;
                page().items.push_back(item);
                break;
            }
            case ElementKind::Rect: {
                PageItem item;
                item.kind = PageItem::Kind::Rect;
                item.rect = box;
                // A rectangle with no pen width gets an invalid pen colour, which draws no
                // outline.
                item.color = el.penWidth > 0 ? el.color : QColor();
                item.fill = el.background;
                item.penWidth = el.penWidth;
                page().items.push_back(item);
                break;
            }
            }
        }
        // The flow moves down by the height given, whatever the memos drew.
        y_ = y0 + height;
    }

    const Report &report_;
    const ReportEnvironment &env_;
    PageSetup page_;
    QDateTime now_;
    QString fileLabel_;
    std::vector<std::unique_ptr<ReportDataSource>> queries_;

    QVector<std::pair<ElementFont, QColor>> styleKeys_;
    QVector<TextStyle> styles_;
    std::vector<QFontMetricsF> metrics_;
    // asciiMaxAdvance bounds the width of any printable ASCII character in the style, and widths
    // remembers texts already measured.
    struct StyleCache {
        double asciiMaxAdvance = 0;
        QHash<QString, double> widths;
    };
    std::vector<StyleCache> styleCaches_;

    std::unique_ptr<CBand> title_, pageHeader_, columnHeader_, detail_, summary_, pageFooter_;
    std::vector<CGroup> groups_;
    std::vector<CSubDetail> subs_;
    QVector<CBand *> allBands_;
    // Set when an expression reads both data and the page count, which calls for more passes.
    bool needsPageCountPass_ = false;
    QStringList compileErrors_;

    // pass state
    RenderedDocument doc_;
    QSizeF paperSize_;
    // All in points: the page margins, the top of the next band, and the room kept for the page
    // footer.
    double left_ = 0, top_ = 0, bottom_ = 0, y_ = 0, footerReserve_ = 0;
    int pageNumber_ = 0, pageCount_ = 0;
    bool pageFresh_ = true, pendingBreak_ = false, firstPage_ = true;
    QSet<QString> seenErrors_;
    QStringList runErrors_;
    QVector<Deferred> deferred_;
};

} // namespace

// Each call compiles the report anew and lays it out with the given page setup.
RenderedDocument renderReport(const Report &report, const ReportEnvironment &env, const PageSetup &page)
{
    ReportRun run(report, env, page);
    return run.render();
}

RenderedDocument renderReport(const Report &report, const ReportEnvironment &env)
{
    return renderReport(report, env, report.page);
}

// Null entries are skipped. Every report is laid out on Letter paper in the given orientation,
// keeping its own margins. Each report is its own run, so page numbers and page counts start again
// for each one.
RenderedDocument renderComposite(const QList<const Report *> &reports, const ReportEnvironment &env, bool landscape)
{
    RenderedDocument doc;
    for (const Report *r : reports) {
        if (!r)
            continue;
        PageSetup page = r->page;
        page.paper = Paper::Letter;
        page.landscape = landscape;
        doc.append(renderReport(*r, env, page));
    }
    return doc;
}

} // namespace report
