// IE page language: turns a record (and rows) into the text of an HTML page.
//
// A template comes from the record's "_formatfile" (a file read through
// Common::ReadFormatFile), else "_format" (inline; the page then gets the
// frame with its title and style from "_cssfile", "_css" or the default),
// else the default table of every field. Elements, byte-wise:
//   $FIELD$          the field's value, HTML-escaped, LF written "<br>"
//   {CODE}           Common::GetMessageText(CODE, 1), trusted markup
//   <@label|FIELD>   label when FIELD is not empty (<@X> tests field X)
//   <%VP%>..<%VP:END%> and !!..!   the block once per row
// Inside <head> only the first <title> and the first <style> are expanded,
// and braces in that first style are copied. A double-byte character (lead
// 0x81-0xFE, trail 0x40-0x7E or 0x80-0xFE) is copied whole.
//
// Every inserted value is escaped (& < > " ') exactly once; only the fields
// named in the comma list "_markup" are taken as markup the module built
// itself, and go in as they stand. What a row block inserts is never scanned
// again, so a value holding "$X$" or "{CODE}" stays text, also where the
// block stands inside a conditional (whose "|" and ">" are looked for
// outside the blocks), after an element left open (which ends where the
// block begins) or in the head. Malformed
// templates never fail: unmatched markers are copied as text. A failure of
// Common::ReadFormatFile passes through unchanged.
#pragma once

#include <string>

#include "core/qv_property.h"
#include "core/qv_property_vector.h"

namespace IE {

std::string BuildSingleRowPage(const QVProperty& fields);
std::string BuildMultiRowPage(const QVProperty& header, const QVPropertyVector& rows);
std::string LoadTemplate(const QVProperty& fields);
std::string DefaultTable(const QVProperty& fields);
std::string ExpandRowBlocks(const std::string& text, const QVPropertyVector& rows);
std::string ExpandRows(const std::string& block, const QVPropertyVector& rows);
std::string ExpandTemplate(const std::string& source, const QVProperty& fields);
std::string ExpandConditionals(const std::string& text, const QVProperty& fields);
std::string BreaksToHtml(const std::string& value);
// The bytes from position + 1 up to the delimiter; position is left on the
// delimiter, or at the text's length when there is none.
std::string ReadUntil(const std::string& text, std::size_t& position, char delimiter);
void WrapPage(std::string& page, const QVProperty& fields);
void FramePage(std::string& page, const std::string& style);

// Removes every field whose name starts with "_" (the page's options:
// template, style, fields taken as markup), so that a record of data from
// outside, such as a bank's reply, cannot choose them; the caller adds its
// own afterwards.
void DropPageOptions(QVProperty& record);

// & < > " ' as character references; every other byte as it is.
std::string HtmlEscape(const std::string& value);
// The field's value as the page shows it: escaped unless the field is named
// in "_markup", then LF as "<br>".
std::string FieldHtml(const QVProperty& fields, const std::string& name);

}  // namespace IE
