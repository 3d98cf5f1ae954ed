// Lets an object library exist while its folder has no sources yet.
