// Documents of the start-up benchmarks, without the benchmark library: a
// one-paragraph document, and a 35-paragraph chapter as a publisher's Word
// template leaves it, whose style sheet (about 350 KB) and style sheet with
// effects (about 440 KB) dwarf its text, with the numbering, settings, font
// table and theme such a template carries. Built here, deterministically,
// from made-up style names; no template of any vendor is copied.
#pragma once

#include <string>
#include <vector>

#include "docx/zip.h"

namespace bench {

// Assembles two Word documents in memory and returns each as the bytes of a .docx package. A
// document function first builds its XML parts as strings, then hands them to wordPackage, which
// derives the content types and relationships and zips everything. The chapter draws its style
// sheets from templateStyles and refers to their styles by generated id, so the order of the kinds
// there and the ids in the chapter must change together. Text and attribute values are joined into
// the XML unescaped, so the literals used here must hold no markup characters. Nothing is read
// from disk, the clock or a random source.
inline constexpr const char* kWordNamespaces =
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
    "xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\" mc:Ignorable=\"w14\"";

// A std::string and not a character pointer, so that the expressions below can begin with it and
// join literals and kWordNamespaces by +; two plain literals cannot be added.
inline const std::string kXMLDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";

// A package of `parts` (name, bytes) with its content types and package
// relationships, the main part related to the others named in `related`
// (relationship type suffix, target beside the main part).
inline std::string wordPackage(const std::vector<std::pair<std::string, std::string>>& parts,
                               const std::vector<std::pair<std::string, std::string>>& related) {
  docx::zip::Writer w;
  auto add = [&](const std::string& name, const std::string& data) {
    w.Add(docx::zip::NewHeader(name), data).Ignore();
  };
  // The two defaults go by file extension: the .rels entries and plain XML are covered by them,
  // and the main part needs its override because every part here ends in .xml.
  std::string types = kXMLDecl +
                      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                      "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                      "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
                      "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>";
  // Most types follow one pattern, with the relationship type itself in the middle: "numbering"
  // gives wordprocessingml.numbering+xml. The theme belongs to another family and the sheet with
  // effects to a vendor type, so both are spelled out. A new related part that breaks the pattern
  // needs its own case here.
  for (const auto& [type, target] : related) {
    const std::string content = type == "stylesWithEffects" ? "application/vnd.ms-word.stylesWithEffects+xml"
                                : type == "theme" ? "application/vnd.openxmlformats-officedocument.theme+xml"
                                                  : "application/vnd.openxmlformats-officedocument.wordprocessingml." + type + "+xml";
    // Part names here are absolute, so "theme/theme1.xml" becomes "/word/theme/theme1.xml"; the
    // zip entry for the same part is "word/theme/theme1.xml", without the leading slash.
    types += "<Override PartName=\"/word/" + target + "\" ContentType=\"" + content + "\"/>";
  }
  types += "</Types>";
  add("[Content_Types].xml", types);
  add("_rels/.rels",
      kXMLDecl + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                 "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                 "relationships/officeDocument\" Target=\"word/document.xml\"/></Relationships>");
  // The main part's own relationships. Ids are scoped to one .rels entry, so starting again at
  // rId1 does not clash with the rId1 of the package relationships above. With `related` empty the
  // entry is still written, holding an empty list.
  std::string rels = kXMLDecl + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  int id = 1;
  for (const auto& [type, target] : related) {
    // Only the base differs for the sheet with effects; the type is appended to either one. For
    // "styles" the result ends in "/2006/relationships/styles".
    const std::string base = type == "stylesWithEffects" ? "http://schemas.microsoft.com/office/2007/relationships/"
                                                          : "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    // The target stays relative to the folder of the main part, so it carries no "word/" prefix,
    // unlike the names in `parts`.
    rels += "<Relationship Id=\"rId" + std::to_string(id++) + "\" Type=\"" + base +
            type + "\" Target=\"" + target + "\"/>";
  }
  rels += "</Relationships>";
  add("word/_rels/document.xml.rels", rels);
  // The caller's parts are stored under the names given. Nothing checks them against `related`, so
  // the two lists have to be kept in step by the caller.
  for (const auto& [name, data] : parts) add(name, data);
  return w.Finish().value();
}

// One paragraph of body text and an empty section.
inline std::string oneParagraphPackage() {
  // The smallest package built here: no style sheet and no related parts, so its start-up cost can
  // be set against that of the template chapter.
  const std::string doc = kXMLDecl + "<w:document " + kWordNamespaces +
                          "><w:body><w:p><w:r><w:t>The copyeditor reads the chapter with care.</w:t></w:r></w:p>"
                          "<w:sectPr/></w:body></w:document>";
  return wordPackage({{"word/document.xml", doc}}, {});
}

// The style sheet of the template: the defaults, the latent styles Word
// lists, and paragraph, character, table and list styles carrying the
// properties templates set, until it holds `target` bytes. `effects` adds
// the text effects of the sheet Word keeps beside it for older versions.
inline std::string templateStyles(size_t target, bool effects) {
  // This fixed beginning counts toward `target`, as do the latent styles and the two default
  // styles that follow.
  std::string s = kXMLDecl + "<w:styles " + kWordNamespaces +
                  "><w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:asciiTheme=\"minorHAnsi\" "
                  "w:eastAsiaTheme=\"minorEastAsia\" w:hAnsiTheme=\"minorHAnsi\" w:cstheme=\"minorBidi\"/>"
                  "<w:sz w:val=\"22\"/><w:szCs w:val=\"22\"/><w:lang w:val=\"en-US\" w:eastAsia=\"en-US\" "
                  "w:bidi=\"ar-SA\"/></w:rPr></w:rPrDefault><w:pPrDefault><w:pPr><w:spacing w:after=\"160\" "
                  "w:line=\"259\" w:lineRule=\"auto\"/></w:pPr></w:pPrDefault></w:docDefaults>"
                  "<w:latentStyles w:defLockedState=\"0\" w:defUIPriority=\"99\" w:defSemiHidden=\"0\" "
                  "w:defUnhideWhenUsed=\"0\" w:defQFormat=\"0\" w:count=\"376\">";
  // The bound repeats the w:count written just above; change both together. Names run "heading 1"
  // to "heading 9" for i from 0 to 8, then "Latent Style 9" to "Latent Style 375".
  for (int i = 0; i < 376; ++i) {
    s += "<w:lsdException w:name=\"" + (i < 9 ? "heading " + std::to_string(i + 1) : "Latent Style " + std::to_string(i)) +
         "\" w:semiHidden=\"1\" w:uiPriority=\"" + std::to_string(i % 90) + "\" w:unhideWhenUsed=\"1\"/>";
  }
  s += "</w:latentStyles>"
       "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/><w:qFormat/>"
       "<w:rPr><w:rFonts w:ascii=\"Minion Pro\" w:hAnsi=\"Minion Pro\"/></w:rPr></w:style>"
       "<w:style w:type=\"character\" w:default=\"1\" w:styleId=\"DefaultParagraphFont\"><w:name "
       "w:val=\"Default Paragraph Font\"/><w:uiPriority w:val=\"1\"/><w:semiHidden/><w:unhideWhenUsed/></w:style>";
  // The position of a kind fixes the last digit of its style ids: Body takes 0, 10, 20 and so on,
  // Heading 1, 11, 21. The chapter relies on this for ids such as PUBTitle9 and PUBCaption15, so
  // reordering, adding or removing a kind would leave its paragraphs pointing at styles that do
  // not exist. As 5 divides 10, a kind also keeps the same font throughout.
  const char* const kinds[] = {"Body", "Heading", "List", "Quote", "Code", "Caption", "Table", "Note", "Box", "Title"};
  const char* const fonts[] = {"Minion Pro", "Myriad Pro", "Courier New", "Georgia", "Helvetica Neue"};
  // The size is tested before each style, so the sheet ends at or a little above `target`, by at
  // most one style and the closing tag. The chapter uses ids up to PUBBody90, so the target must
  // leave room for at least 91 styles.
  for (int i = 0; s.size() < target; ++i) {
    const std::string kind = kinds[i % 10];
    const std::string id = "PUB" + kind + std::to_string(i);
    const std::string font = fonts[i % 5];
    const char* type = kind == "Note" ? "character" : (kind == "Table" ? "table" : "paragraph");
    // For i = 17 this writes PUBNote17, a character style named "PUB Note 17", followed by
    // PUBBody70 and with revision id 00100629. The next style is always a multiple of ten, hence a
    // Body style, and may be defined later in the sheet than the style naming it.
    s += std::string("<w:style w:type=\"") + type + "\" w:customStyle=\"1\" w:styleId=\"" + id + "\"><w:name w:val=\"PUB " +
         kind + " " + std::to_string(i) + "\"/><w:basedOn w:val=\"Normal\"/><w:next w:val=\"PUBBody" +
         std::to_string(i % 10 * 10) + "\"/><w:uiPriority w:val=\"" + std::to_string(i % 60) +
         "\"/><w:qFormat/><w:rsid w:val=\"00" + std::to_string(100000 + i * 37) + "\"/>";
    // Paragraph properties are left out for the character and table kinds. The cycles have
    // different lengths so that neighbouring styles differ: i = 11 gets 360 before, a left indent
    // of 720, justified text and outline level 2.
    if (std::string(type) == "paragraph") {
      s += "<w:pPr><w:keepNext/><w:keepLines/><w:spacing w:before=\"" + std::to_string(120 * (i % 4)) +
           "\" w:after=\"120\" w:line=\"276\" w:lineRule=\"auto\"/><w:ind w:left=\"" + std::to_string(360 * (i % 3)) +
           "\" w:firstLine=\"360\"/><w:jc w:val=\"" + (i % 2 ? "both" : "left") + "\"/><w:outlineLvl w:val=\"" +
           std::to_string(i % 9) + "\"/></w:pPr>";
    }
    // Sizes are in half-points and run from 18 to 28, that is 9 to 14 points. For i = 11 the size
    // is 28, the colour 1F3864 and the weight regular, since only multiples of 3 are bold.
    s += "<w:rPr><w:rFonts w:ascii=\"" + font + "\" w:hAnsi=\"" + font + "\" w:eastAsia=\"Times New Roman\" w:cs=\"" +
         font + "\"/>" + (i % 3 == 0 ? "<w:b/><w:bCs/>" : "") + "<w:color w:val=\"" + (i % 2 ? "1F3864" : "000000") +
         "\"/><w:sz w:val=\"" + std::to_string(18 + 2 * (i % 6)) + "\"/><w:szCs w:val=\"" + std::to_string(18 + 2 * (i % 6)) +
         "\"/><w:lang w:val=\"en-GB\"/>";
    // Written while w:rPr is still open, as the shadow is a run property. The w14 prefix is
    // declared and marked ignorable in kWordNamespaces, so a reader that does not know it may skip
    // the element. The longer styles also mean fewer of them for the same number of bytes.
    if (effects) {
      s += "<w14:shadow w14:blurRad=\"38100\" w14:dist=\"19050\" w14:dir=\"2700000\" w14:sx=\"100000\" w14:sy=\"100000\" "
           "w14:kx=\"0\" w14:ky=\"0\" w14:algn=\"tl\"><w14:srgbClr w14:val=\"000000\"><w14:alpha w14:val=\"60000\"/>"
           "</w14:srgbClr></w14:shadow>";
    }
    s += "</w:rPr></w:style>";
  }
  return s + "</w:styles>";
}

// A chapter of 35 paragraphs in the template's styles: a title, headings,
// body text with the typography of real manuscripts (curly quotes, dashes,
// an ellipsis, a few accented words), a bulleted list, a code line, a
// caption, with the run markup Word writes (revision-save ids, proofing
// marks, direct fonts).
inline std::string templateChapterPackage() {
  // The accented letters, quotes and dashes are written as escapes, so the source file itself
  // stays plain ASCII.
  const std::vector<std::string> sentences = {
      "The copyeditor reads each chapter with care, and the author\u2019s voice stays intact.",
      "In this chapter we look at how a manuscript moves from draft to proof\u2014and what can go wrong.",
      "\u201cEvery house has its rules,\u201d the managing editor said, \u201cbut few write them down.\u201d",
      "A caf\u00e9 owner, a na\u00efve reader and a seasoned critic will each notice something different.",
      "Consider the schedule: two weeks for the copyedit, one for the author\u2019s review, and three days for proofs.",
      "However, the figures in Table 3.2 show that most delays happen before typesetting begins\u2026",
      "Numbers from one to ninety-nine are spelled out, while 1,000 and above use numerals.",
      "The style sheet lists names, terms and spellings so that chapter 12 agrees with chapter 2.",
  };
  std::string body;
  // Appends one paragraph to `body`, so the order of the calls is the order of the document.
  // `style` must be an id that templateStyles generates.
  auto para = [&](const std::string& style, const std::string& text) {
    body += "<w:p w:rsidR=\"00A1B2C3\" w:rsidRDefault=\"00D4E5F6\"><w:pPr><w:pStyle w:val=\"" + style +
            "\"/></w:pPr><w:r w:rsidRPr=\"00112233\"><w:rPr><w:rFonts w:ascii=\"Minion Pro\" w:hAnsi=\"Minion Pro\"/>"
            "</w:rPr><w:t xml:space=\"preserve\">" + text + "</w:t></w:r><w:proofErr w:type=\"spellStart\"/>"
            "<w:proofErr w:type=\"spellEnd\"/></w:p>";
  };
  // The title is paragraph 0 and the loop below adds numbers 1 to 34, which makes 35.
  para("PUBTitle9", "Chapter 3: From Draft to Proof");
  // One counter serves list items and body text alike, so the sentences continue from paragraph to
  // paragraph and wrap after the eighth.
  int s = 0;
  for (int i = 1; i < 35; ++i) {
    // True for 1, 10, 19 and 28, which become Parts 1 to 4. It is tested first, so a special
    // paragraph placed at one of these numbers would turn into a heading.
    if (i % 9 == 1) {
      para("PUBHeading1", "The Stages of a Copyedit, Part " + std::to_string(i / 9 + 1));
    } else if (i == 12 || i == 13 || i == 14) {
      // The counter stands at 36 when i is 12, so the three items take the sentences at indexes 4,
      // 5 and 6, and the body text after them resumes at index 7.
      para("PUBList2", sentences[(s++) % sentences.size()]);
    } else if (i == 20) {
      para("PUBCode4", "make proofs --chapter 3");
    } else if (i == 27) {
      para("PUBCaption15", "Figure 3.1: The path of a manuscript through the house");
    } else {
      std::string text;
      // Four sentences to a paragraph, with a space before each but the first.
      for (int k = 0; k < 4; ++k) text += (k ? " " : "") + sentences[(s++) % sentences.size()];
      // Gives ids from PUBBody0 to PUBBody90 in steps of ten, matching the Body ids of the sheet:
      // i = 15 uses PUBBody50 and i = 30 uses PUBBody0.
      para("PUBBody" + std::to_string((i % 10) * 10), text);
    }
  }
  // Page measures are twentieths of a point: 12240 by 15840 is 8.5 by 11 inches, and 1440 is a
  // margin of one inch.
  const std::string doc = kXMLDecl + "<w:document " + kWordNamespaces + "><w:body>" + body +
                          "<w:sectPr w:rsidR=\"00A1B2C3\"><w:pgSz w:w=\"12240\" w:h=\"15840\"/><w:pgMar w:top=\"1440\" "
                          "w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\" w:header=\"720\" w:footer=\"720\" "
                          "w:gutter=\"0\"/></w:sectPr></w:body></w:document>";
  std::string numbering = kXMLDecl + "<w:numbering " + kWordNamespaces + ">";
  // Twelve definitions of nine levels each, decimal for even n and bullet for odd. They come
  // before the w:num entries because the format wants all abstract definitions first.
  for (int n = 0; n < 12; ++n) {
    numbering += "<w:abstractNum w:abstractNumId=\"" + std::to_string(n) + "\"><w:multiLevelType w:val=\"hybridMultilevel\"/>";
    for (int l = 0; l < 9; ++l) {
      // Levels are numbered from 0 but their placeholders from 1, so level 0 shows "%1." at an
      // indent of 720 and level 8 shows "%9." at 6480.
      numbering += "<w:lvl w:ilvl=\"" + std::to_string(l) + "\"><w:start w:val=\"1\"/><w:numFmt w:val=\"" +
                   (n % 2 ? "bullet" : "decimal") + "\"/><w:lvlText w:val=\"%" + std::to_string(l + 1) +
                   ".\"/><w:lvlJc w:val=\"left\"/><w:pPr><w:ind w:left=\"" + std::to_string(720 * (l + 1)) +
                   "\" w:hanging=\"360\"/></w:pPr></w:lvl>";
    }
    numbering += "</w:abstractNum>";
  }
  // Instance ids start at 1, since 0 means no numbering in a paragraph; instance 1 uses definition
  // 0.
  for (int n = 0; n < 12; ++n) {
    numbering += "<w:num w:numId=\"" + std::to_string(n + 1) + "\"><w:abstractNumId w:val=\"" + std::to_string(n) + "\"/></w:num>";
  }
  numbering += "</w:numbering>";
  std::string fonts = kXMLDecl + "<w:fonts " + kWordNamespaces + ">";
  // The five fonts templateStyles cycles through, Times New Roman, which its styles name for East
  // Asian text, and Symbol. A font added there belongs here too.
  for (const char* f : {"Minion Pro", "Myriad Pro", "Courier New", "Georgia", "Helvetica Neue", "Times New Roman", "Symbol"}) {
    fonts += std::string("<w:font w:name=\"") + f + "\"><w:panose1 w:val=\"02020502050405020303\"/><w:charset w:val=\"00\"/>"
             "<w:family w:val=\"roman\"/><w:pitch w:val=\"variable\"/></w:font>";
  }
  fonts += "</w:fonts>";
  const std::string settings = kXMLDecl + "<w:settings " + kWordNamespaces +
                               "><w:zoom w:percent=\"100\"/><w:defaultTabStop w:val=\"720\"/><w:characterSpacingControl "
                               "w:val=\"doNotCompress\"/><w:compat><w:compatSetting w:name=\"compatibilityMode\" "
                               "w:uri=\"http://schemas.microsoft.com/office/word\" w:val=\"15\"/></w:compat></w:settings>";
  std::string theme = kXMLDecl + "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                                 "name=\"House\"><a:themeElements><a:clrScheme name=\"House\">";
  for (int c = 0; c < 12; ++c) theme += "<a:accent" + std::to_string(c) + "><a:srgbClr val=\"4472C4\"/></a:accent" + std::to_string(c) + ">";
  // The minor font is what the minorHAnsi references in the style sheet's document defaults
  // resolve to.
  theme += "</a:clrScheme><a:fontScheme name=\"House\"><a:majorFont><a:latin typeface=\"Myriad Pro\"/></a:majorFont>"
           "<a:minorFont><a:latin typeface=\"Minion Pro\"/></a:minorFont></a:fontScheme></a:themeElements></a:theme>";
  // The shifts turn KiB into bytes: 358,400 for the plain sheet and 450,560 for the one with
  // effects. The second list names every part but the main one, which wordPackage declares itself;
  // its order sets the ids, from rId1 for the styles to rId6 for the theme.
  return wordPackage({{"word/document.xml", doc},
                      {"word/styles.xml", templateStyles(350 << 10, false)},
                      {"word/stylesWithEffects.xml", templateStyles(440 << 10, true)},
                      {"word/numbering.xml", numbering},
                      {"word/settings.xml", settings},
                      {"word/fontTable.xml", fonts},
                      {"word/theme/theme1.xml", theme}},
                     {{"styles", "styles.xml"},
                      {"stylesWithEffects", "stylesWithEffects.xml"},
                      {"numbering", "numbering.xml"},
                      {"settings", "settings.xml"},
                      {"fontTable", "fontTable.xml"},
                      {"theme", "theme/theme1.xml"}});
}

}  // namespace bench
