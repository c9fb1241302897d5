// The .xlsx reader: minizip for the container, QXmlStreamReader for the parts.
#include "workbook/XlsxReader.h"

#include "sheet/CellReference.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QXmlStreamReader>

#include <minizip/unzip.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace {

const QString kRelationshipNs
    = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");

// Closes the archive on every return path of LoadXlsx; unique_ptr does not call it for a null
// handle.
struct ZipCloser {
    void operator()(void* zip) const { unzClose(zip); }
};
using Zip = std::unique_ptr<void, ZipCloser>;

// The uncompressed content of one part; false when it is not in the file or cannot be read.
bool ReadPart(unzFile zip, const std::string& name, QByteArray& content)
{
    // Callers reuse one buffer for several parts, so nothing of the previous part may remain after
    // a failure.
    content.clear();
    if (unzLocateFile(zip, name.c_str(), 2 /* case-insensitive */) != UNZ_OK)
        return false;
    if (unzOpenCurrentFile(zip) != UNZ_OK)
        return false;
    char buffer[65536];
    int read = 0;
    // The read gives the number of bytes, 0 at the end of the part and a negative value on an
    // error, so the loop ends for both and the last value tells them apart.
    while ((read = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0)
        content.append(buffer, read);
    // minizip reports a checksum mismatch only on closing, once the whole part has been read, so
    // this result counts as much as that of the reads.
    const bool crcOk = unzCloseCurrentFile(zip) == UNZ_OK;
    return read == 0 && crcOk;
}

// Strings of the format escape characters that XML cannot hold as _xHHHH_.
QString DecodeEscapes(const QString& text)
{
    if (!text.contains(QLatin1String("_x")))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // An escape is seven characters long, with its closing underscore at i + 6. In "a_x000D_b"
        // it starts at 1, the digits at 3 give 13, and i moves to the underscore at 7 so that the
        // loop goes on with "b".
        if (text[i] == QLatin1Char('_') && i + 6 < text.size() && text[i + 1] == QLatin1Char('x')
            && text[i + 6] == QLatin1Char('_')) {
            bool ok = false;
            const uint code = text.mid(i + 2, 4).toUInt(&ok, 16);
            if (ok) {
                out += QChar(static_cast<char16_t>(code));
                // The scan resumes behind the escape and never rereads its result, so
                // "_x005F_x0041_" becomes the literal text "_x0041_" and not "A".
                i += 6;
                continue;
            }
        }
        // An underscore that starts no valid escape is copied like any other character.
        out += text[i];
    }
    return out;
}

QString RelationshipId(const QXmlStreamAttributes& attributes)
{
    for (const QXmlStreamAttribute& a : attributes) {
        // The attribute counts when it is in the relationships namespace or carries any prefix at
        // all; a plain "id" without either is passed over.
        if (a.name() == QLatin1String("id") && (a.namespaceUri() == kRelationshipNs || !a.prefix().isEmpty()))
            return a.value().toString();
    }
    return {};
}

// The text of a string item (<si> or <is>) that the reader stands on: its <t> parts, phonetic runs left out.
QString ReadStringItem(QXmlStreamReader& xml)
{
    QString text;
    // The name of the opening element is kept to recognise its end, which lets one loop serve both
    // <si> and <is>. On return the reader stands on that end tag, so the caller's loop can simply
    // read on.
    const QString end = xml.name().toString();
    // Depth of open phonetic elements; a <t> counts only at depth 0. The <t> parts of several
    // formatted runs are joined in order.
    int phonetic = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("rPh"))
                ++phonetic;
            else if (xml.name() == QLatin1String("t") && phonetic == 0)
                text += xml.readElementText();
        } else if (xml.isEndElement()) {
            if (xml.name() == QLatin1String("rPh"))
                --phonetic;
            else if (xml.name() == end)
                break;
        }
    }
    return DecodeEscapes(text);
}

std::vector<std::string> ReadSharedStrings(const QByteArray& content)
{
    // Cells refer to these strings by position, so an empty item must still take its place in the
    // list.
    std::vector<std::string> strings;
    QXmlStreamReader xml(content);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("si"))
            strings.push_back(ReadStringItem(xml).toStdString());
    }
    return strings;
}

struct SheetEntry {
    QString name;
    QString part;
};

// The part name of a relationship target, which is relative to xl/ or absolute within the package.
QString PartName(const QString& target)
{
    if (target.startsWith(QLatin1Char('/')))
        return target.mid(1);
    QString part = QStringLiteral("xl/") + target;
    // Each round removes one "/../" along with the folder before it: "xl/../custom/s.xml" becomes
    // "custom/s.xml". When no slash precedes that folder, start is -1 and the removal begins at
    // the first character.
    while (part.contains(QLatin1String("/../"))) {
        const qsizetype up = part.indexOf(QLatin1String("/../"));
        const qsizetype start = part.lastIndexOf(QLatin1Char('/'), up - 1);
        part.remove(start + 1, up + 4 - start - 1);
    }
    return part;
}

bool ReadSheet(const QByteArray& content, const std::vector<std::string>& shared, CWorkbookData& data,
    std::size_t sheet, std::string& error)
{
    QXmlStreamReader xml(content);
    // The running position, counted from 1. It stands in for references that rows or cells leave
    // out.
    CSheetCells::Index row = 0;
    CSheetCells::Index column = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("row")) {
            const QString r = xml.attributes().value(QLatin1String("r")).toString();
            bool ok = false;
            const uint number = r.toUInt(&ok);
            // A row without a usable number follows the previous one.
            row = ok && number > 0 ? number : row + 1;
            column = 0;
        } else if (xml.name() == QLatin1String("c")) {
            const QXmlStreamAttributes attributes = xml.attributes();
            CSheetCells::Index refRow = 0;
            CSheetCells::Index refColumn = 0;
            const std::string ref = attributes.value(QLatin1String("r")).toString().toStdString();
            // A reference such as C5 sets column 3 and row 5; a cell whose reference is missing or
            // gives no column goes right of the one before.
            if (!ref.empty() && ParseCellReference(ref, refRow, refColumn) && refColumn > 0) {
                column = refColumn;
                if (refRow > 0)
                    row = refRow;
            } else {
                ++column;
            }
            const QString type = attributes.value(QLatin1String("t")).toString();
            QString value; // inline strings come decoded from ReadStringItem
            bool haveValue = false;
            // Reads up to the end of the cell, taking only <v> and <is>. A formula's own text is
            // passed over, and its stored result comes from <v>.
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isEndElement() && xml.name() == QLatin1String("c"))
                    break;
                if (!xml.isStartElement())
                    continue;
                if (xml.name() == QLatin1String("v")) {
                    value = xml.readElementText();
                    haveValue = true;
                } else if (xml.name() == QLatin1String("is")) {
                    value = ReadStringItem(xml);
                    haveValue = true;
                }
            }
            // A cell without a value, such as one with only a style, is not stored, but it has
            // already moved the column on for its successors.
            if (!haveValue)
                continue;
            std::string text;
            if (type == QLatin1String("s")) {
                bool ok = false;
                // The value is an index from 0 into the shared strings: "3" means the fourth. One
                // that is no number or is past the end fails the load.
                const qulonglong index = value.trimmed().toULongLong(&ok);
                if (!ok || index >= shared.size()) {
                    error = "A cell refers to a shared string that the file does not hold.";
                    return false;
                }
                text = shared[index];
            } else if (type == QLatin1String("b")) {
                text = value.trimmed() == QLatin1String("1") ? "TRUE" : "FALSE";
            } else if (type == QLatin1String("str")) {
                // Only this kind is decoded here. Shared and inline strings were decoded in
                // ReadStringItem, and a second pass would turn a literal "_x0041_" into "A".
                text = DecodeEscapes(value).toStdString();
            } else {
                text = value.toStdString();
            }
            // Still 0 when neither a row element nor a reference has given a row.
            if (row == 0)
                row = 1;
            data.SetCell(sheet, row, column, text);
        }
    }
    // A parse error also makes atEnd() true and ends the loop quietly, so it has to be asked for
    // here. Cells read before the damage are already in the data.
    if (xml.hasError()) {
        error = "The worksheet XML is damaged: " + xml.errorString().toStdString();
        return false;
    }
    return true;
}

} // namespace

bool LoadXlsx(const std::string& path, CWorkbookData& data, std::string& error, std::size_t* activeSheet)
{
    Zip zip(unzOpen64(path.c_str()));
    if (!zip) {
        error = path + " is not an .xlsx workbook (no zip container).";
        return false;
    }
    QByteArray content;
    if (!ReadPart(zip.get(), "xl/workbook.xml", content)) {
        error = path + " is not an .xlsx workbook (no xl/workbook.xml).";
        return false;
    }
    // Kept in the order of the workbook part, because the active tab is a position in this list
    // and the fallback part name is built from it.
    std::vector<std::pair<QString, QString>> sheets; // name, relationship id
    std::size_t active = 0;
    {
        QXmlStreamReader xml(content);
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == QLatin1String("sheet"))
                sheets.emplace_back(xml.attributes().value(QLatin1String("name")).toString(),
                    RelationshipId(xml.attributes()));
            else if (xml.name() == QLatin1String("workbookView"))
                active = xml.attributes().value(QLatin1String("activeTab")).toUInt();
        }
        if (xml.hasError()) {
            error = path + ": the workbook XML is damaged: " + xml.errorString().toStdString();
            return false;
        }
    }
    QHash<QString, QString> targets;
    // This part may be absent: the map then stays empty and every sheet falls back to a name by
    // position.
    if (ReadPart(zip.get(), "xl/_rels/workbook.xml.rels", content)) {
        QXmlStreamReader xml(content);
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement
                && xml.name() == QLatin1String("Relationship"))
                targets.insert(xml.attributes().value(QLatin1String("Id")).toString(),
                    xml.attributes().value(QLatin1String("Target")).toString());
        }
    }
    // Must be filled before the sheets are read. Without the part it stays empty, which does no
    // harm unless a cell refers to it.
    std::vector<std::string> shared;
    if (ReadPart(zip.get(), "xl/sharedStrings.xml", content))
        shared = ReadSharedStrings(content);

    // The workbook may already hold sheets, so the file's own positions are shifted by this count.
    const std::size_t first = data.SheetCount();
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        const auto& [name, id] = sheets[i];
        // The third sheet without a known relationship is looked for as xl/worksheets/sheet3.xml.
        const QString part = targets.contains(id) ? PartName(targets.value(id))
                                                  : QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1);
        // The sheet is added before its part is read, so a failure leaves it behind in the data.
        const std::size_t sheet = data.AddSheet(name.toStdString());
        if (!ReadPart(zip.get(), part.toStdString(), content)) {
            error = path + ": the sheet " + name.toStdString() + " cannot be read.";
            return false;
        }
        try {
            if (!ReadSheet(content, shared, data, sheet, error)) {
                error = path + ", sheet " + name.toStdString() + ": " + error;
                return false;
            }
        } catch (const std::exception&) {
            error = path + ", sheet " + name.toStdString() + ": a cell lies outside a worksheet.";
            return false;
        }
    }
    // With 2 sheets there before and tab 1 active, the result is 3. A tab number past the last
    // sheet selects the first one loaded. The index is written only on success.
    if (activeSheet)
        *activeSheet = first + (active < sheets.size() ? active : 0);
    return true;
}
