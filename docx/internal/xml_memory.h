// Memory for the XML trees of the Word layer.
#pragma once

namespace docx::xml {

// Installs the tree allocator as pugixml's process-wide allocation
// functions, once; every later call does nothing. Called before the first
// tree is made.
//
// The tree of a book-sized part is some 40 MB of pugixml's 32 KiB pages,
// and a fresh process spent most of its Open faulting those in 4 KiB at a
// time: the allocator carves the pages from large blocks of
// base::platform::MapPages, hands a page freed by one tree to the next,
// and gives the memory back once every page is free. A very large block
// (the text a big part is parsed from) gets a block of its own; all other
// requests go to malloc.
void UseTreeMemory();

}  // namespace docx::xml
