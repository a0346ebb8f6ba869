# The components, bottom to top, each with what it uses directly: the
# components below it it includes, then outside libraries. This list is the
# one statement of the layering: each folder's library links exactly these,
# and the layering test holds every #include to them.
set(ZOROR_COMPONENTS
  "base: PkgConfig::RE2 PkgConfig::UTF8PROC PkgConfig::YAML PkgConfig::LIBDEFLATE nlohmann_json::nlohmann_json"
  "docx: base PkgConfig::LIBDEFLATE pugixml::static"
  "styles: base"
  "spelling: base"
  "wordstyle: base styles"
  "chapter: base docx wordstyle"
  "rules: base docx chapter styles spelling"
  "analysis: base chapter rules"
  "gates: base chapter spelling"
  "autofix: base chapter rules gates"
  "edit: base chapter docx gates"
  "voice: base styles"
  "corpus: base chapter rules voice"
  "cli: base docx chapter rules analysis styles wordstyle autofix edit voice corpus")

