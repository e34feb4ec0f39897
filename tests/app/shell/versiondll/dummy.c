/* The version modules need one object to link. */
int mvx_version_module;
