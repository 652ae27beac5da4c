#pragma once
// The source kind "terms": no files of its own. Every term a scene or prefab uses must have an
// English text in Content/loc/English, or the game would show the bare term: the value of each
// behaviour field marked Localization.TermAttribute (a string, or every element of a string
// array; empty values are unset) and the key of each Game.LocalizedAttribute of the behaviour's
// class (in the file the attribute's table names, or in any English file). A build fails naming
// the source, the object, the behaviour's class and field, and the term.

struct ContentKind;
ContentKind TermSourceKind();
