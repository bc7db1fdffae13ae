#pragma once
// Escaping of report texts for HTML and for URLs, in place.
//
// Each function replaces every occurrence of each character in the whole text, one character
// after the other in a fixed order. The ampersand (HTML) and the percent sign (URL) go first,
// so the entities and percent codes brought in by later steps are never escaped again; text
// that is already escaped is escaped once more ("&amp;" becomes "&amp;amp;").
//
// - escapeHtmlBasic: & > < " become &amp; &gt; &lt; &quot;.
// - escapeHtml: those four, then ' ! # % $ £ ^ * ( ) [ ] { } ~ @ ? | = : become their named
//   entities (&apos; &excl; &num; &percnt; &dollar; &pound; &Hat; &ast; &lpar; &rpar; &lbrack;
//   &rbrack; &lbrace; &rbrace; &tilde; &commat; &quest; &vert; &equals; &colon;).
// - escapeUrl: % & > < " ' ! # $ £ ^ * ( ) [ ] { } ~ @ ? | = become %25 %26 %3E %3C %22 %27 %21
//   %23 %24 %A3 %5E %2A %28 %29 %5B %5d %7B %7D %7E %40 %3F %7C %3D (the closing bracket with a
//   small d, as the profiler's reports have always written it).
//
// Out of memory leaves the text as it was.
#include "platform/framework/CString.h"

void escapeHtmlBasic(CString& text);
void escapeHtml(CString& text);
void escapeUrl(CString& text);
