// Anchor so the library has an object file before its first source lands.
