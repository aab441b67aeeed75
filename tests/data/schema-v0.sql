-- The wardrobe database of the first release (schema version 0, user_version unset), kept
-- as it was so that every migration is tested from it. Never edit this file.
--
-- The template wardrobe database. The build turns this file into assets/assets.db beside the
-- program; the app copies that file into the user's documents folder on its first start and
-- never replaces the copy afterwards.
--
-- The app carries every id as text ("1") and binds it as text. Id columns are INTEGER, so
-- that SQLite's integer affinity makes such a text value match the stored number.

CREATE TABLE Categories (
  CatId   INTEGER PRIMARY KEY AUTOINCREMENT,
  CatName TEXT NOT NULL
);

CREATE TABLE Type (
  TypeId INTEGER PRIMARY KEY AUTOINCREMENT,
  Name   TEXT NOT NULL,
  CatId  INTEGER NOT NULL REFERENCES Categories (CatId)
);

CREATE TABLE Occasion (
  OccId INTEGER PRIMARY KEY AUTOINCREMENT,
  Name  TEXT NOT NULL
);

CREATE TABLE Season (
  SeasonId INTEGER PRIMARY KEY AUTOINCREMENT,
  Name     TEXT NOT NULL
);

CREATE TABLE Items (
  ItemId   INTEGER PRIMARY KEY AUTOINCREMENT,
  ItemName TEXT,
  CatId    INTEGER,
  TypeId   INTEGER,
  OccId    INTEGER,
  SeasonId INTEGER,
  Image    TEXT,
  UserId   INTEGER
);

-- AUTOINCREMENT: a favourite's id grows with every insert and is never reused, so that the
-- highest id is always the newest outfit.
CREATE TABLE Favorites (
  FavId    INTEGER PRIMARY KEY AUTOINCREMENT,
  FavName  TEXT,
  FavImage TEXT,
  FavItem  TEXT,
  UserId   INTEGER
);

CREATE TABLE Profile (
  UserId       INTEGER PRIMARY KEY AUTOINCREMENT,
  UserName     TEXT,
  UserPass     TEXT,
  UserImage    TEXT,
  UserGender   TEXT,
  UserLocation TEXT,
  UserEmail    TEXT
);

CREATE INDEX ItemsByUserAndCategory ON Items (UserId, CatId);
CREATE INDEX FavoritesByUser ON Favorites (UserId, FavId);

-- Exactly six categories; the first one is active at every login.
INSERT INTO Categories (CatId, CatName) VALUES
  (1, 'Tops'),
  (2, 'Bottoms'),
  (3, 'Dresses'),
  (4, 'Outerwear'),
  (5, 'Shoes'),
  (6, 'Accessories');

INSERT INTO Type (Name, CatId) VALUES
  ('T-Shirt', 1), ('Shirt', 1), ('Blouse', 1), ('Sweater', 1), ('Hoodie', 1), ('Tank Top', 1),
  ('Polo', 1), ('Cardigan', 1),
  ('Jeans', 2), ('Trousers', 2), ('Shorts', 2), ('Skirt', 2), ('Leggings', 2), ('Chinos', 2),
  ('Joggers', 2),
  ('Casual Dress', 3), ('Evening Gown', 3), ('Cocktail Dress', 3), ('Maxi Dress', 3),
  ('Summer Dress', 3), ('Jumpsuit', 3),
  ('Jacket', 4), ('Coat', 4), ('Blazer', 4), ('Raincoat', 4), ('Parka', 4), ('Vest', 4),
  ('Sneakers', 5), ('Boots', 5), ('Sandals', 5), ('Heels', 5), ('Loafers', 5), ('Flats', 5),
  ('Slippers', 5),
  ('Bag', 6), ('Hat', 6), ('Scarf', 6), ('Belt', 6), ('Jewellery', 6), ('Watch', 6),
  ('Sunglasses', 6), ('Gloves', 6), ('Tie', 6);

INSERT INTO Occasion (Name) VALUES
  ('Casual'), ('Work'), ('Formal'), ('Party'), ('Sport'), ('Travel'), ('Home'), ('Date Night'),
  ('Beach');

-- Seasons keep this order in the app's lists.
INSERT INTO Season (Name) VALUES
  ('Spring'), ('Summer'), ('Autumn'), ('Winter'), ('All Year');
