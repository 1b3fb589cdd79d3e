// Put first on the include path of the Qt Core libraries (the store, the command layer): every
// widgets and GUI header of Qt includes this one, so such an include fails their build here.
#error "Qt Core only: the store and the command layer never include a widgets or GUI header"
