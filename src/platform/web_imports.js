// The functions of the import module "morva" (declared in web_private.h), named here for the
// linker only, so that it takes them as provided from outside rather than as missing: the
// programs are linked without JavaScript glue, and web/host/imports.js implements them. A name
// missing here still stops the link, as any undefined function does.
mergeInto(LibraryManager.library, {
  read: function () {},
  write: function () {},
  open: function () {},
  close: function () {},
  truncate: function () {},
  rename: function () {},
  remove: function () {},
  handle_kind: function () {},
  path_kind: function () {},
  cwd: function () {},
  environment: function () {},
  exit: function () {},
});
