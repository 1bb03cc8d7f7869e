// Keeps the application library non-empty while its folders are still filling.
namespace orbelle::app {
int appLibraryAnchor() { return 0; }
}
