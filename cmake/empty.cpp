// Source of libraries that have no source files of their own yet.
